#!/usr/bin/env bash
# Fails when code or tests point at numbered sections of a design text
# (the section word followed by its number) instead of speaking of the
# program's own screens, files and features.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
# The word is put together here so that this file does not match itself.
section="P""arts?"
pattern="\\b${section} [0-9]|\\b(the|a|every|which) ${section}\\b"
if grep -rnE "$pattern" src tools unittests fuzz bench scripts \
     --include='*.h' --include='*.cpp' --include='*.sh' --include='*.txt' --include='*.cmake'; then
  echo "voice: reword the lines above as the program's own developer would"
  exit 1
fi
echo "voice: every comment speaks of the program itself"
