#!/usr/bin/env bash
# cmake --install puts the program, its tools, their manual pages
# (compressed), the course format, the copyright and the sample course into a
# prefix, and the installed tools work from there: each answers --version,
# qeb-make compiles the installed sample course, qeb-dump checks it and
# exports it as GIFT, qeb-web serves the program from there. cpack -G DEB
# packs the same files, and Debian's package checker (lintian) finds no
# error in the package.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $1" >&2
  exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"

# Run from elsewhere, with nothing of the build tree on the path.
cd "$work"
for program in qeb qeb-make qeb-dump qeb-results qeb-class qeb-web; do
  [[ -x "$prefix/bin/$program" ]] || fail "$program is not installed in bin/"
  page="$prefix/share/man/man1/$program.1.gz"
  [[ -f "$page" ]] || fail "the compressed manual page of $program is not installed"
  gzip -t "$page" || fail "the manual page of $program is not gzip"
  version=$("$prefix/bin/$program" --version) || fail "$program --version failed"
  [[ "$version" == "$program "[0-9]* ]] || fail "$program --version printed '$version'"
  if command -v man >/dev/null; then
    LC_ALL=C.UTF-8 man -l "$page" 2>"$work/man.err" | grep -q "$program" ||
      fail "the manual page of $program does not show: $(cat "$work/man.err")"
  fi
done
[[ -f "$prefix/share/doc/qeb/course-format.md" ]] || fail "the course format is not installed"
[[ -f "$prefix/share/doc/qeb/copyright" ]] || fail "the copyright file is not installed"
examples="$prefix/share/doc/qeb/examples/course"
[[ -f "$examples/course.toml" ]] || fail "the sample course is not installed under share/doc/qeb/examples"
for example in qeb-web.service nginx-qeb-web.conf Caddyfile; do
  [[ -f "$prefix/share/doc/qeb/examples/$example" ]] || fail "qeb-web's example $example is not installed"
done

# Started by its installed name, where there is no course: it says where it
# looked and leaves bin/ as it was.
before=$(ls -A "$prefix/bin")
"$prefix/bin/qeb" </dev/null >"$work/nocourse.out" 2>&1
status=$?
[[ $status == 2 ]] || fail "qeb without a course ended with $status: $(cat "$work/nocourse.out")"
grep -q "looked for in $prefix/bin" "$work/nocourse.out" || fail "qeb without a course said: $(cat "$work/nocourse.out")"
[[ "$(ls -A "$prefix/bin")" == "$before" ]] || fail "qeb without a course left files in bin/: $(ls -A "$prefix/bin")"

"$prefix/bin/qeb-make" -q "$examples" "$work/data" || fail "the installed qeb-make cannot compile the installed sample course"
"$prefix/bin/qeb-dump" check "$work/data" >"$work/check.txt" || fail "qeb-dump check: $(cat "$work/check.txt")"
"$prefix/bin/qeb-dump" --source "$work/data" "$work/gift" --format gift 2>"$work/dump.err" ||
  fail "qeb-dump --source --format gift: $(cat "$work/dump.err")"
ls "$work"/gift/*/*.gift >/dev/null 2>&1 || fail "no GIFT file was exported"
"$prefix/bin/qeb-make" -q "$work/gift" "$work/again" || fail "the exported GIFT course does not compile"

# The installed qeb-web finds the installed program beside it, links it
# into the data directory, serves the page and ends with 0 on SIGTERM.
"$prefix/bin/qeb-web" --allow-root --port 0 "$work/data" >"$work/web.out" 2>&1 &
web=$!
for _ in $(seq 1 100); do grep -q "serving" "$work/web.out" && break; sleep 0.1; done
port=$(sed -n 's/.*:\([0-9]*\)\/$/\1/p' "$work/web.out" | head -1)
[[ -n "$port" ]] || fail "the installed qeb-web did not start: $(cat "$work/web.out")"
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
grep -q "Close this tab to leave" <&3 || fail "the installed qeb-web does not serve its page"
exec 3<&-
[[ "$(readlink "$work/data/QEB")" == "$prefix/bin/qeb" ]] || fail "qeb-web linked $(readlink "$work/data/QEB")"
kill -TERM "$web"
wait "$web"
status=$?
[[ $status == 0 ]] || fail "qeb-web ended with $status on SIGTERM"

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || fail "cpack -G DEB: $(tail -20 "$work/cpack.log")"
  deb=$(ls "$work"/package/*.deb 2>/dev/null | head -1)
  [[ -n "$deb" ]] || fail "cpack made no .deb"
  contents=$(dpkg-deb -c "$deb")
  for path in usr/bin/qeb usr/bin/qeb-make usr/bin/qeb-dump usr/bin/qeb-results usr/bin/qeb-class \
    usr/bin/qeb-web usr/share/man/man1/qeb.1.gz usr/share/man/man1/qeb-class.1.gz \
    usr/share/man/man1/qeb-web.1.gz usr/share/doc/qeb/copyright usr/share/doc/qeb/examples/course/course.toml \
    usr/share/doc/qeb/examples/qeb-web.service; do
    grep -q "\./$path\$" <<<"$contents" || fail "the package lacks $path"
  done
  dpkg-deb -f "$deb" Description | grep -q qeb-results || fail "the package's description leaves out qeb-results"
  command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh installs it)"
  lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian finds errors in the package: $(cat "$work/lintian.txt")"
fi
echo "install test passed"
