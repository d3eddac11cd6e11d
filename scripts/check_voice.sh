#!/usr/bin/env bash
# Fails when code or tests speak of the document the program was built
# from ("Part 5.4", "the Parts") instead of the program's own screens,
# files and features.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
if grep -rnE '\bParts? [0-9]|\b(the|a|every|which) Parts?\b|\bspecification\b' src tools unittests fuzz bench scripts \
     --include='*.h' --include='*.cpp' --include='*.sh' --include='*.txt' --include='*.cmake' \
     | grep -v '^scripts/check_voice.sh'; then
  echo "voice: reword the lines above as the program's own developer would"
  exit 1
fi
echo "voice: no line speaks of Parts"
