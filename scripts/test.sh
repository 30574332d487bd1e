#!/usr/bin/env bash
# Sets up the machine, builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# Narrow literals are Shift_JIS at run time: QString::fromUtf8 of one that
# holds anything but ASCII garbles it (Qt text goes through ToQString).
bad=$(find . \( -path './build*' -o -path ./.git \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
  LC_ALL=C xargs -0 grep -nP 'fromUtf8\(\s*"(?:[^"\\]|\\.)*[\x80-\xFF]' || true)
if [ -n "$bad" ]; then
  echo "fromUtf8 of a non-ASCII narrow literal (Shift_JIS at run time; use ToQString or a u8 literal):" >&2
  echo "$bad" >&2
  exit 1
fi
# One door to the disk: programs and libraries reach files and folders
# through the file layer (platform/win: FileHandle.h, FileSystem.h), never
# through the POSIX file headers nor the layer's descriptor-level calls
# (FileDescriptors.h); tests and benchmarks may use both.
bad=$(find . \( -path './build*' -o -path ./.git -o -path ./platform -o -path ./tests -o -path ./bench \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 |
  LC_ALL=C xargs -0 grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*(<(fcntl\.h|sys/stat\.h|sys/file\.h|unistd\.h|dirent\.h|sys/types\.h|fstream)>|["<]([^">]*/)?FileDescriptors\.h[">])' |
  sed 's|^\./||' || true)
if [ -n "$bad" ]; then
  echo "POSIX file header or FileDescriptors.h outside platform/ (go through FileHandle.h / FileSystem.h; file:line):" >&2
  echo "$bad" >&2
  exit 1
fi
bash scripts/setup-debian.sh
# Warnings are errors here (and so in CI, which runs this script).
bash scripts/build.sh -DCORVANE_WERROR=ON
export QT_QPA_PLATFORM=offscreen
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
