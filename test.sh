#!/usr/bin/env bash
# Builds Papyrion and its tests (installing missing Debian packages first) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cd "${PAPYRION_BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
