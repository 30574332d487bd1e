#!/usr/bin/env bash
# Builds the benchmarks (bench/, Google Benchmark) in Release into
# build-bench/ (or $BUILD_DIR) and runs each one; arguments go to every
# benchmark program (e.g. --benchmark_filter=TextStore).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVANE_BUILD_BENCH=ON -DCORVANE_BUILD_TESTS=OFF >/dev/null
targets=()
for src in bench/bench_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  "$BUILD_DIR/bench/$t" "$@"
done
