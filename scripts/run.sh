#!/usr/bin/env bash
# Builds qeb and its tools, compiles the bundled sample course into a data
# directory and starts the program on it. The data directory holds a link
# named QEB to the program, so the program finds its data through its own
# path, as it always has.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
qeb_install_missing "${QEB_BUILD_PACKAGES[@]}"

build="$here/build-run"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEB_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target qeb qeb-make qeb-dump >/dev/null

data="$build/course"
if [[ -x "$build/tools/qeb-make" && -d "$here/sample/course" ]]; then
  "$build/tools/qeb-make" "$here/sample/course" "$data"
else
  mkdir -p "$data" && cp -r "$here/testdata/minimal/." "$data/"
fi
ln -sfn "$build/qeb" "$data/QEB"
cd "$data"
exec "$data/QEB" "$@"
