#!/usr/bin/env bash
# Fails when an include breaks the direction of the layers: each folder of
# src/ may include only itself and the folders listed for it (those below
# it); the tools may use every layer but the program and its entry point.
# Inside tools/, the same for its folders: what every tool shares, the
# learning-management systems' banks above it, the course compiler above
# both; the saved tests' reading, analysis and exports above what every tool
# shares; a class's terms (status, regrade, archive) above the exports, a
# course rebuilt over saved tests above the compiler and the exports; and
# the tools' command lines (the qeb-* folders) on top, which no other folder
# includes. qeb-web (web/) starts the program and asks it only whether a
# directory holds a course; beside that it calls the tools' libraries, never
# their command lines.
# A folder's private headers stay inside it and its unit tests.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

declare -A allowed=(
  [platform]="platform"
  [storage]="storage platform"
  [common]="common platform"
  [itemdb]="itemdb storage common platform"
  [screen]="screen common platform"
  [students]="students itemdb storage screen common platform"
  [results]="results students itemdb storage screen common platform"
  [taking]="taking results students itemdb storage screen common platform"
  [program]="program taking results students itemdb storage screen common platform"
  [app]="app program platform"
  [tools]="itemdb storage screen students results taking common platform"
  [web]="program platform"
)

declare -A tool_allowed=(
  [shared]="shared"
  [lms]="lms shared"
  [course]="course lms shared"
  [results_export]="results_export shared"
  [class]="class results_export shared"
  [rebuild]="rebuild results_export course lms shared"
)
# The tools' libraries, which qeb-web may call.
web_tools="shared lms course results_export class rebuild"

status=0
check_tool_folder() {  # file, its folder under tools/ (or "web"), the folders it may use
  local file="$1" folder="$2" may="$3" line target
  while IFS= read -r line; do
    target="${line#*\"}"
    target="${target%%/*}"
    [[ "$line" =~ \"[^/\"]+\" ]] && continue
    [[ -d "$root/tools/$target" ]] || continue
    if [[ " $may " != *" $target "* ]]; then
      echo "$file: $folder may not include tools/$target (${line})"
      status=1
    fi
  done < <(grep -E '^#include "' "$file" || true)
}

check() {  # file, the layer it belongs to
  local file="$1" layer="$2" line target
  while IFS= read -r line; do
    target="${line#*\"}"
    target="${target%%/*}"
    # An include without a folder is a file of the same folder.
    [[ "$line" =~ \"[^/\"]+\" ]] && continue
    [[ -d "$root/src/$target" ]] || continue
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "$file: $layer may not include $target (${line})"
      status=1
    fi
  done < <(grep -E '^#include "' "$file" || true)
}

for dir in "$root"/src/*/; do
  layer="$(basename "$dir")"
  if [[ -z "${allowed[$layer]+set}" ]]; then
    echo "src/$layer: a folder the layering does not know; add it to scripts/check_layers.sh"
    status=1
    continue
  fi
  while IFS= read -r file; do check "$file" "$layer"; done < <(find "$dir" -name '*.h' -o -name '*.cpp')
done
while IFS= read -r file; do check "$file" tools; done < <(find "$root/tools" -name '*.h' -o -name '*.cpp')
while IFS= read -r file; do check "$file" web; done < <(find "$root/web" -name '*.h' -o -name '*.cpp')
for dir in "$root"/tools/*/; do
  folder="$(basename "$dir")"
  if [[ "$folder" == qeb-* ]]; then
    continue  # a tool's command line: may use every folder
  elif [[ -z "${tool_allowed[$folder]+set}" ]]; then
    echo "tools/$folder: a folder the layering does not know; add it to scripts/check_layers.sh"
    status=1
    continue
  fi
  while IFS= read -r file; do
    check_tool_folder "$file" "tools/$folder" "${tool_allowed[$folder]}"
  done < <(find "$dir" -name '*.h' -o -name '*.cpp')
done
while IFS= read -r file; do check_tool_folder "$file" web "$web_tools"; done < <(find "$root/web" -name '*.h' -o -name '*.cpp')

# Headers private to their folder: only the files matching the patterns
# (the folder's own sources and its unit tests) may include them. A public
# header of the folder may not, or the inside would reach every includer.
declare -A private=(
  [itemdb/key_pages.h]="src/itemdb/*.cpp unittests/itemdb/*"
)
for header in "${!private[@]}"; do
  while IFS=: read -r file line; do
    rel="${file#"$root"/}"
    inside=0
    read -ra patterns <<<"${private[$header]}"
    for pattern in "${patterns[@]}"; do
      # shellcheck disable=SC2053  # the pattern is a glob
      [[ "$rel" == $pattern ]] && inside=1
    done
    if [[ $inside == 0 ]]; then
      echo "$rel: $header is private to its folder (${line})"
      status=1
    fi
  done < <(grep -rEH "^#include \"([^\"]*/)?${header##*/}\"" "$root/src" "$root/tools" "$root/unittests" \
             "$root/fuzz" "$root/bench" --include='*.h' --include='*.cpp' || true)
done

[[ $status == 0 ]] && echo "layers: every include points down"
exit $status
