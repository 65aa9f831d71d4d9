#!/usr/bin/env bash
# Builds Papyrion (installing missing Debian packages first) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
exec "${PAPYRION_BUILD_DIR:-build}/papyrion" "$@"
