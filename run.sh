#!/usr/bin/env bash
# Builds Papyrion (installing missing Debian packages first) and starts it.
#   ./run.sh --demo [--home DIR]   also makes the demo archive in the program's home directory
#                                  (once) and points the settings file at it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
PROGRAM="${PAPYRION_BUILD_DIR:-build}/papyrion"

demo=0
home=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) demo=1 ;;
    --home) args+=("$1"); [ $# -gt 1 ] && { shift; home="$1"; args+=("$1"); } ;;
    --home=*) home="${1#--home=}"; args+=("$1") ;;
    *) args+=("$1") ;;
  esac
  shift
done

if [ "$demo" -eq 1 ]; then
  # The home directory is the executable's unless --home names another, as the program decides.
  "$PROGRAM" --make-demo "${home:-$(dirname "$PROGRAM")}/demo" --write-settings ${home:+--home "$home"}
fi
exec "$PROGRAM" ${args[@]+"${args[@]}"}
