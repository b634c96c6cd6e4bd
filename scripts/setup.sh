#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing,
# then configures and builds into build/. Shared by ./run and ./test.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev libavdevice-dev
  libsqlite3-dev libpugixml-dev libburn-dev libpulse-dev
  libgtest-dev libbenchmark-dev ffmpeg xvfb xauth pulseaudio pulseaudio-utils sox
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # The movie player mode plays through Qt Multimedia's GStreamer back end: demuxers and
  # parsers (bad: MPEG-PS/TS, H.264 and MPEG video parsers; ugly: ASF, AC-3, MPEG-2), the
  # decoders of FFmpeg's libraries (H.264, AAC, MP3, MPEG-2, AC-3, WMV, WMA) and the sound
  # outputs.
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gstreamer1.0-pulseaudio gstreamer1.0-alsa
  # Installing and packaging: icons made from the SVG, the Debian package (dpkg-shlibdeps finds
  # its dependencies, file tells programs apart), and the checks of the desktop entry, the
  # metainfo and the manual pages.
  librsvg2-bin dpkg-dev file desktop-file-utils appstream man-db groff-base)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD_TYPE="${REELBATCH_BUILD_TYPE:-RelWithDebInfo}"
# REELBATCH_SANITIZE=address,undefined or =thread builds with those sanitizers into a folder of
# its own (build-san-address-undefined, build-san-thread); ./test --sanitize does it.
SANITIZE="${REELBATCH_SANITIZE:-}"
BUILD_DIR=build
[ -n "$SANITIZE" ] && BUILD_DIR="build-san-${SANITIZE//,/-}"
LAUNCHER=()
# A compiler cache, where the machine has one, lets several checkouts share their objects.
command -v ccache >/dev/null 2>&1 && LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DREELBATCH_SANITIZE="$SANITIZE" "${LAUNCHER[@]}"
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
