#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on its
# kept corpus, printing inputs per second and coverage at the end of each.
# New inputs that reach more code are kept in the corpus directories.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
qeb_install_missing "${QEB_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

seconds="${1:-600}"
shift || true
build="$here/build-fuzz"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQEB_FUZZ=ON -DQEB_TESTS=OFF >/dev/null
targets=("$@")
if [[ ${#targets[@]} == 0 ]]; then
  for source in "$here"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

for target in "${targets[@]}"; do
  corpus="$here/fuzz/corpus/$target"
  mkdir -p "$corpus"
  log="$build/$target.log"
  echo "== $target ($seconds s)"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=16384 \
    -print_final_stats=1 "$corpus" >"$log" 2>&1 || { tail -40 "$log"; exit 1; }
  grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec|cov:' "$log" | tail -3
done
