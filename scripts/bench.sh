#!/usr/bin/env bash
# Builds the benchmarks (bench/, Google Benchmark) in Release into
# build-bench/ (or $BUILD_DIR) and runs each one; arguments go to every
# benchmark program (e.g. --benchmark_filter=TextStore).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
# Postfix's smtp-sink and smtp-source for the SMTP benchmark, installed with
# "No configuration" so that no mail server is set up or started.
if ! dpkg-query -W -f='${Status}' postfix 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "postfix postfix/main_mailer_type select No configuration" | $SUDO debconf-set-selections
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends postfix >/dev/null
fi
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCORVANE_BUILD_BENCH=ON -DCORVANE_BUILD_TESTS=OFF >/dev/null
targets=()
for src in bench/bench_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "${targets[@]}"
# Every benchmark runs in the normal scheduling class, as users run the
# programs: the senders' benchmarks measure the waits and wake-ups of a
# dialogue as the user gets them.
for t in "${targets[@]}"; do
  "$BUILD_DIR/bench/$t" "$@"
done
