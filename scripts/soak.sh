#!/usr/bin/env bash
# Soak test, outside the normal test run: several programs at once on one
# data directory (the sample course), each a student terminal that signs on
# random students out of 500 names and takes random tests headless. At the
# end every saved test must be in the response file and in qeb-results'
# export, the key tree must be sound, and each program's memory flat.
#   bash scripts/soak.sh [PROGRAMS] [TESTS_EACH]     (default 4 and 2500)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
qeb_install_missing "${QEB_BUILD_PACKAGES[@]}" libbenchmark-dev libsqlite3-dev

programs="${1:-4}"
tests="${2:-2500}"
build="$here/build-soak"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEB_TESTS=OFF -DQEB_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target soak_driver qeb-make qeb-dump qeb-results >/dev/null

data="$(mktemp -d)/course"
trap 'rm -rf "$(dirname "$data")"' EXIT
"$build/tools/qeb-make" "$here/sample/course" "$data" >/dev/null

start=$SECONDS
pids=()
for ((p = 1; p <= programs; p++)); do
  "$build/bench/soak_driver" "$data" "$p" "$tests" >"$data.out$p" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
echo "$programs programs x $tests tests in $((SECONDS - start)) s"

saved=0
for ((p = 1; p <= programs; p++)); do
  echo "program $p: $(cat "$data.out$p")"
  n=$(sed -n 's/^saved \([0-9]*\) tests.*/\1/p' "$data.out$p")
  saved=$((saved + ${n:-0}))
done
rows=$(($("$build/tools/qeb-results" "$data" | wc -l) - 1))
checkRc=0
check="$("$build/tools/qeb-dump" check "$data" 2>&1 | tail -3)" || checkRc=$?
echo "tests saved by the programs: $saved; rows exported by qeb-results: $rows"
echo "qeb-dump check (exit $checkRc): $check"
[[ $failed == 0 && $checkRc == 0 && $saved == $((programs * tests)) && $rows == "$saved" ]] || {
  echo "soak: FAILED"
  exit 1
}
echo "soak: passed"
