#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: packages already present are not touched, and apt is only
# called when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl1.2-dev libglew-dev libglu1-mesa-dev libtinyxml-dev libftgl-dev
  libfreetype-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libvorbis-dev libmpg123-dev libgtk-3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri mesa-utils x11-utils xdotool
  fonts-liberation ffmpeg imagemagick assimp-utils
  # Fuzz targets and the sanitized test run: clang with libFuzzer and the
  # sanitizer runtimes, and a symbolizer for readable reports.
  clang libclang-rt-14-dev libfuzzer-14-dev llvm-14
  # Release packages (scripts/package.sh) and the package test: the runtime
  # dependency finder, the manual page renderer and the checkers.
  dpkg-dev groff-base man-db desktop-file-utils lintian
  # Audio sync measurement: a private PulseAudio server with a null sink,
  # parec to record its monitor, and ALSA's pulse plugin.
  pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
  # The audio output asks the sound server for its latency (libpulse).
  libpulse-dev
  # Captures in segments: GNU parallel runs them here or on hosts over ssh
  # (rsync brings remote segments back); the test runs an sshd of its own.
  parallel openssh-client openssh-server rsync procps
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
