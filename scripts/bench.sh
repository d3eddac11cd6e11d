#!/usr/bin/env bash
# Builds a release build without sanitizers and runs every benchmark in one
# run, so the figures stand side by side.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
qeb_install_missing "${QEB_BUILD_PACKAGES[@]}" libbenchmark-dev libsqlite3-dev
build="$here/build-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEB_BENCH=ON -DQEB_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target qeb_bench
"$build/bench/qeb_bench" --benchmark_counters_tabular=true "$@"
