#!/usr/bin/env bash
# Installs everything Corvane needs to build, run and test on Debian.
# Safe to run again: it installs only what is missing and is quiet then.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libcurl4-openssl-dev libssl-dev openssl
  fonts-noto-cjk qt6-translations-l10n
  poppler-utils
  python3-aiosmtpd dovecot-pop3d
  btrfs-progs
  xvfb openbox xdotool x11-utils
  nodejs
  python3 tzdata
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
