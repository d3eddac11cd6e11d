#!/usr/bin/env bash
# qeb-web's benchmark on a release build: key-to-screen latency (p50, p99)
# with 1 and 40 tabs taking tests, the same key through tmux, bytes per
# highlight move, memory per session.
#   bash scripts/bench_web.sh [QUESTIONS_PER_TAB]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
qeb_install_missing "${QEB_BUILD_PACKAGES[@]}" "${QEB_TEST_PACKAGES[@]}"
build="$here/build-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEB_TESTS=ON -DQEB_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target web_latency qeb qeb-web qeb-make
"$build/bench/web_latency" "$@"
