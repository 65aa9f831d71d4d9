#!/usr/bin/env bash
# The whole suite once more, in a Debug build (Q_ASSERT live) with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan/. Installs what is missing and builds first, as
# test.sh does; arguments go to ctest (for example -R NAME or -LE slow).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

export PAPYRION_BUILD_DIR="${PAPYRION_ASAN_BUILD_DIR:-build-asan}"
export PAPYRION_BUILD_TYPE=Debug
# The release build is where warnings are errors: under the sanitizers' instrumentation GCC's flow
# analysis warns about paths that cannot happen, which would stop this build for nothing.
export PAPYRION_CMAKE_ARGS="-DPAPYRION_SANITIZE=ON -DPAPYRION_WERROR=OFF"
./scripts/setup.sh

# Reports go to files as well as to the test's output: a child process (the program started by a
# test, printall, mdbread) whose failure the test expects would otherwise hide one.
reports="$root/$PAPYRION_BUILD_DIR/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Leaks count as faults like any other report.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:log_path=$reports/asan:log_exe_name=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan:log_exe_name=1"

status=0
(cd "$PAPYRION_BUILD_DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@") || status=$?

if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports (from tests or the programs they started):" >&2
  for f in "$reports"/*; do
    echo "=== $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit "$status"
