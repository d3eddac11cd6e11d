#!/usr/bin/env bash
# Builds the release configuration with warnings as errors, then everything
# with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test
# (unit tests, whole-program scenarios, fuzz corpora, the real-terminal smoke
# test).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
qeb_install_missing "${QEB_BUILD_PACKAGES[@]}" "${QEB_TEST_PACKAGES[@]}"
qeb_install_page_checks "$here"

# The release build warns where the sanitizer build does not (the optimiser
# sees more): it too must build without a warning. It is the run command's
# build (build-run), which the real-terminal smoke test then uses as it is.
release="$here/build-run"
cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEB_TESTS=OFF -DQEB_WERROR=ON >/dev/null
cmake --build "$release" -j"$(nproc)"

build="$here/build-test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEB_SANITIZE=ON -DQEB_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

