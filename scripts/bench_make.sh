#!/usr/bin/env bash
# Measures qeb-make: the bank bytes of the sample course against its plain
# text and against gzip -9 of that text, and the time to compile a generated
# course of 30 tests x 10 sections x 100 questions.
# Usage: scripts/bench_make.sh [path/to/qeb-make]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
make="${1:-$here/build-run/tools/qeb-make}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

report() {  # name, source directory
  local name="$1" src="$2"
  /usr/bin/time -f "%e s, %M KB peak" -o "$work/time" "$make" -q --plain-text "$work/$name.txt" "$src" "$work/$name-data"
  local text banks gz
  text=$(stat -c %s "$work/$name.txt")
  banks=$(cat "$work/$name-data"/*.BNK | wc -c)
  gz=$(gzip -9 -c "$work/$name.txt" | wc -c)
  printf '%-10s text %9d B   banks %9d B (%3d%%, padded to blocks)   gzip -9 %9d B (%3d%%)   qeb-make %s\n' \
    "$name" "$text" "$banks" $((100 * banks / text)) "$gz" $((100 * gz / text)) "$(cat "$work/time")"
}

report sample "$here/sample/course"

# A generated course: sentences drawn from a fixed vocabulary, so that the
# run is repeatable.
python3 - "$work/big" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(30)
words = ("the of and to in is was for on are with as by at from which that this what how many most "
         "country river city capital mountain energy light water cell history empire war king year "
         "largest smallest first longest people language island ocean planet element number century").split()
os.makedirs(root, exist_ok=True)
toml = []
for t in range(1, 31):
    toml += [f"[[test]]", f"bank = {t}", f'file = "T{t:02d}.BNK"', f'title = "Generated test {t}"']
    for s in range(1, 11):
        name = f"t{t:02d}s{s:02d}.txt"
        toml += ["[[test.chapter]]", f'key = "t{t:02d}s{s:02d}"', f'title = "Section {s}"', f'questions = "{name}"']
        with open(os.path.join(root, name), "w") as f:
            for q in range(100):
                text = " ".join(random.choice(words) for _ in range(random.randint(8, 30)))
                f.write(text.capitalize() + "?\n")
                for letter in "ABCD":
                    f.write(f"{letter}. " + " ".join(random.choice(words) for _ in range(random.randint(1, 6))) + "\n")
                f.write(f"ANSWER: {random.choice('ABCD')}\n\n")
with open(os.path.join(root, "course.toml"), "w") as f:
    f.write("\n".join(toml) + "\n")
PY
report generated "$work/big"
