#!/usr/bin/env bash
# Builds qeb and its tools, compiles the bundled sample course into a data
# directory (once; students and their results stay there between runs) and
# starts the program on it. The data directory holds a link named QEB to the
# program, so the program finds its data through its own path.
#   QEB_DATA_DIR=DIR   use another data directory
#   --rebuild          compile the course anew (its students are lost)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/deps.sh"
qeb_install_missing "${QEB_BUILD_PACKAGES[@]}"

rebuild=0
if [[ "${1:-}" == "--rebuild" ]]; then
  rebuild=1
  shift
fi

build="$here/build-run"
echo "Building qeb and its tools in $build (a first build takes a few minutes) ..."
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEB_TESTS=OFF >/dev/null
# The program and every tool (qeb-make, qeb-dump, qeb-results, qeb-class,
# qeb-web); the build tool's own progress lines show that something happens.
cmake --build "$build" -j"$(nproc)"

data="${QEB_DATA_DIR:-$build/course}"
if [[ $rebuild == 1 || ! -e "$data/QEB~KEY.FIL" ]]; then
  "$build/tools/qeb-make" "$here/sample/course" "$data"
fi
ln -sfn "$build/qeb" "$data/QEB"
cd "$data"
exec "$data/QEB" "$@"
