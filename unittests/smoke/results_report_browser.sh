#!/usr/bin/env bash
# The class report of qeb-results in a real headless browser: a class is
# made on the sample course, the page is written, checked for its structure
# (every section and student, each section's questions, each student's
# part, inline SVG, no script, nothing from the network) and rendered by
# Chromium; the screenshot must show the charts' bar colours, and the
# questions' facility bars and choice bars, over a page that is not blank.
# Usage: results_report_browser.sh BINARY_DIR
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $1" >&2
  exit 1
}

"$bin/unittests/make_class" "$work/data" 12 5 || fail "cannot make the class"
"$bin/tools/qeb-results" report "$work/data" -o "$work/report.html" || fail "qeb-results report failed"
"$bin/tools/qeb-results" "$work/data" >"$work/results.csv" || fail "qeb-results export failed"
page=$work/report.html

# Structure: what the export lists must be on the page, HTML-escaped.
escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e "s/'/\&#39;/g" -e 's/"/\&quot;/g'; }
tail -n +2 "$work/results.csv" | tr -d '\r' | awk -F, '{ print $1 ", " $2 }' | sort -u | escape >"$work/students"
tail -n +2 "$work/results.csv" | tr -d '\r' | awk -F, '{ print $3 " \xe2\x80\x94 " $4 }' | sort -u | escape >"$work/sections"
[[ $(wc -l <"$work/students") -ge 10 ]] || fail "the class has too few students with tests"
[[ $(wc -l <"$work/sections") -ge 5 ]] || fail "the class has tested too few sections"
while IFS= read -r text; do
  grep -qF -- "$text" "$page" || fail "the page lacks \"$text\""
done < <(cat "$work/students" "$work/sections")
grep -q '<svg' "$page" || fail "the page has no inline SVG"
[[ $(grep -c '<h4>Questions</h4>' "$page") -ge 5 ]] || fail "the sections lack their Questions parts"
grep -q '<a href="#student-1"' "$page" || fail "the students' names lead nowhere"
grep -q '<section id="student-1"' "$page" || fail "the page has no students' parts"
! grep -qi '<script' "$page" || fail "the page holds a script"
! grep -Eqi 'https?://' "$page" || fail "the page names a network address"

# Rendering.
timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" --screenshot="$work/shot.png" --window-size=1200,1600 \
  "file://$page" >"$work/chromium.log" 2>&1 || { cat "$work/chromium.log" >&2; fail "chromium failed"; }
[[ $(identify -format '%wx%h' "$work/shot.png") == 1200x1600 ]] || fail "the screenshot is not 1200x1600"

# Pixels per colour; a colour counts when it covers more than a legend's square.
convert "$work/shot.png" -format %c histogram:info:- >"$work/histogram" || fail "cannot read the screenshot"
pixels() { awk -v c="#$1" 'toupper($3) == c { n += $1 } END { print n + 0 }' "$work/histogram"; }
[[ $(wc -l <"$work/histogram") -gt 20 ]] || fail "the screenshot is blank"
[[ $(pixels FFFFFF) -lt $((1200 * 1600 * 95 / 100)) ]] || fail "the screenshot is nearly all white"
for colour in 1F6FB2 A0C8EB; do
  [[ $(pixels $colour) -gt 2000 ]] || fail "no bars of colour #$colour in the screenshot"
done
[[ $(($(pixels C0392B) + $(pixels E6A23C) + $(pixels 2E9D5B))) -gt 2000 ]] ||
  fail "no section bars in the overview"
for colour in 6C5CE7 16A085; do
  [[ $(pixels $colour) -gt 500 ]] || fail "no question bars of colour #$colour in the screenshot"
done
echo "PASS"
