#!/usr/bin/env bash
# Runs the mail program Corvane: installs what a fresh Debian machine is
# missing (scripts/setup-debian.sh), builds what the program needs
# (scripts/build.sh with the target corvane_program: the program, Help.EXE,
# Tallyrec.dll, Gaugeon.dll, the bitmaps and the data folder; no tests) and
# starts build/bin/Corvane (or $BUILD_DIR/bin/Corvane) with the arguments
# given.
# A first run works on a copy of the default data folder in
# ~/.local/share/Corvane/Data ($XDG_DATA_HOME/Corvane/Data).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Corvane needs a display and none is set (DISPLAY, WAYLAND_DISPLAY): run it on a desktop, or without one as 'xvfb-run bash scripts/run.sh' (Debian package xvfb)." >&2
  exit 1
fi
bash scripts/setup-debian.sh
BUILD_TARGETS=corvane_program bash scripts/build.sh
exec "${BUILD_DIR:-build}/bin/Corvane" "$@"
