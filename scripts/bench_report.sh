#!/usr/bin/env bash
# Measures the class report of qeb-results on classes of 500 students with
# 500, 5,000 and 32,767 saved tests (the last fills the response file):
# the page's size and the time headless Chromium takes to render it, less
# the time it takes for an empty page (its own start-up), the median of
# RUNS runs each.
# Usage: scripts/bench_report.sh BUILD_DIR [RUNS] [QEB_RESULTS]
#   BUILD_DIR: a build with tests (it holds make_class); QEB_RESULTS: the
#   qeb-results to time, best a release build's (BUILD_DIR's by default).
set -euo pipefail
bin="$(cd "$1" && pwd)"
runs="${2:-5}"
results="${3:-$bin/tools/qeb-results}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Seconds Chromium needs to open the page and take a screenshot of it.
render() {
  local start end
  rm -rf "$work/profile"
  start=$(date +%s.%N)
  timeout 600 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --screenshot="$work/shot.png" --window-size=1200,1600 \
    "file://$1" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>empty</title></head><body></body></html>' \
  >"$work/empty.html"
render "$work/empty.html" >/dev/null  # a first start fills the caches
empty=$(for _ in $(seq "$runs"); do render "$work/empty.html"; done | median)
printf 'empty page: Chromium %.2f s (median of %d)\n\n' "$empty" "$runs"
printf '%-8s %-10s %12s %14s %14s\n' tests students "page bytes" "qeb-results s" "render s"
for tests in 1 10 full; do
  rm -rf "$work/data"
  "$bin/unittests/make_class" "$work/data" 500 "$tests" >/dev/null
  start=$(date +%s.%N)
  "$results" report "$work/data" -o "$work/report.html"
  tool=$(echo "$(date +%s.%N) - $start" | bc)
  saved=$("$results" "$work/data" | tail -n +2 | wc -l)
  page=$(for _ in $(seq "$runs"); do render "$work/report.html"; done | median)
  printf '%-8s %-10s %12d %14.2f %14.2f\n' "$saved" 500 "$(stat -c %s "$work/report.html")" "$tool" \
    "$(echo "$page - $empty" | bc)"
done
