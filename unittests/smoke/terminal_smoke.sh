#!/usr/bin/env bash
# The qeb binary in a real terminal (tmux): the screen shows cp437 glyphs as
# Unicode, keys are decoded as the PC keyboard gives them, ESC ends it.
# Usage: terminal_smoke.sh QEB_BINARY SOURCE_DIR
set -u
binary=$1
source_dir=$2
. "$source_dir/unittests/smoke/tmux_lib.sh"

session=qeb-smoke
fail() {
  echo "FAIL: $1" >&2
  echo "---- screen ----" >&2
  tmux_capture "$session" >&2
  echo "----------------" >&2
  tmux_stop
  exit 1
}

tmux_ensure || { echo "FAIL: tmux is not available" >&2; exit 1; }
trap tmux_stop EXIT
export TERM=${TERM:-xterm}
tmux_start "$session" 100 30 env LANG=C.UTF-8 LC_ALL=C.UTF-8 "$binary" ||
  fail "cannot start tmux"

tmux_wait_for "$session" "QEB terminal check" || fail "the title did not show"
for glyph in ╔ ═ ╗ ║ ╚ ╝ ░ ▒ ▓ █ é; do
  tmux_capture "$session" | grep -qF "$glyph" || fail "glyph $glyph is missing"
done

tmux_keys "$session" Down
tmux_wait_for "$session" "Key: 0 80" || fail "Down did not read as 0 80"
tmux_keys "$session" Enter
tmux_wait_for "$session" "Key: 13" || fail "RETURN did not read as 13"
tmux_keys "$session" F1
tmux_wait_for "$session" "Key: 0 59" || fail "F1 did not read as 0 59"
tmux_keys "$session" Escape
tmux_wait_ended "$session" || fail "ESC did not end the program"
status=$(tmux_exit_status "$session")
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "terminal smoke test passed"
