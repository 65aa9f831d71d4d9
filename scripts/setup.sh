#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs what is missing, then configures and builds in build/.
# PAPYRION_BUILD_DIR, PAPYRION_BUILD_TYPE and PAPYRION_CMAKE_ARGS choose another build (see
# scripts/sanitize.sh); they take effect when that build directory is configured first.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libsqlite3-dev sqlite3 libtiff-dev libgraphicsmagick++1-dev graphicsmagick ghostscript
  libgtest-dev libbenchmark-dev
  mdbtools-dev libmdb3 mdbtools
  xvfb xauth imagemagick poppler-utils fonts-dejavu-core netpbm gsfonts
  libvips-tools
  cups-daemon cups-client desktop-file-utils
  ccache clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

BUILD_DIR="${PAPYRION_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # shellcheck disable=SC2086  # the extra arguments are words on purpose
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${PAPYRION_BUILD_TYPE:-RelWithDebInfo}" \
    ${launcher[@]+"${launcher[@]}"} ${PAPYRION_CMAKE_ARGS:-} >&2
fi
cmake --build "$BUILD_DIR" -j"$(nproc)" >&2
