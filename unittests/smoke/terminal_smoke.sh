#!/usr/bin/env bash
# The README's run command in a real terminal (tmux): the sample course is
# built, the program starts, the screen shows code page 437 glyphs as
# Unicode, keys arrive as the PC keyboard gives them (an arrow key in a name
# field types the letter of its second code, as it always did), a student
# signs on and reaches the course menu, takes a test of the first section to
# its result, prints it into a file named LPT1, goes back to sign-on, and
# the program ends with status 0; the run command built every tool the README
# names. The program runs as qeb-web runs it, telling the terminal what each
# screen means (QEB_ANNOUNCE=1): tmux swallows every announcement, and not a
# character of one shows.
# Usage: terminal_smoke.sh SOURCE_DIR
set -u
source_dir=$1
. "$source_dir/unittests/smoke/tmux_lib.sh"

session=qeb-smoke
fail() {
  echo "FAIL: $1" >&2
  echo "---- screen ----" >&2
  tmux_capture "$session" >&2
  echo "----------------" >&2
  exit 1
}

tmux_ensure || { echo "FAIL: tmux is not available" >&2; exit 1; }
data=$(mktemp -d)
trap 'tmux_stop; rm -rf "$data"' EXIT
export TERM=${TERM:-xterm-256color}
tmux_start "$session" 100 30 env LANG=C.UTF-8 LC_ALL=C.UTF-8 QEB_ANNOUNCE=1 QEB_DATA_DIR="$data/course" \
  bash "$source_dir/scripts/run.sh" || fail "cannot start tmux"

# The first start builds the program and the course: allow for that.
tmux_wait_for "$session" "Velmor QEB Assessment Test, Ver. 2.1" 1200 || fail "the welcome screen did not show"
for glyph in █ ▀ ▄ ─; do
  tmux_capture "$session" | grep -qF "$glyph" || fail "glyph $glyph is missing"
done
# An announcement that leaked would show its number, or overwrite the
# frame's top row where menus park the cursor.
frame_top=$(tmux_capture "$session" | head -n 1)
no_trace() {
  local screen
  screen=$(tmux_capture "$session")
  ! grep -qF "7531" <<<"$screen" || fail "an announcement shows on the screen ($1)"
  [ "$(head -n 1 <<<"$screen")" = "$frame_top" ] || fail "the frame's top row changed ($1)"
}
no_trace "welcome"
tmux_keys "$session" Enter
tmux_wait_for "$session" "Enter your FIRST name:" || fail "no sign-on prompt"

# In a name the left arrow takes a letter back, as Backspace does, and the
# other keys without a character type nothing.
tmux_keys "$session" s m x
tmux_wait_for "$session" "FIRST name: SMX" || fail "the letters of the name did not arrive"
tmux_keys "$session" Left Down Home o
tmux_wait_for "$session" "FIRST name: SMO" || fail "the left arrow did not take a letter back, or a key typed one"
tmux_keys "$session" ke Enter
tmux_wait_for "$session" "Enter your LAST name:" || fail "no last-name prompt"
tmux_keys "$session" test Enter
tmux_wait_for "$session" "Do you wish to add SMOKE TEST? (Y/N)" || fail "the add question did not show"
tmux_keys "$session" y Enter
tmux_wait_for "$session" "Please make a selection and press RETURN." || fail "the course menu did not show"
for glyph in ╔ ═ ╗ ║ ╚ ╝; do
  tmux_capture "$session" | grep -qF "$glyph" || fail "glyph $glyph is missing"
done
tmux_capture "$session" | grep -qF "SMOKE TEST" || fail "the student's name is not on the title row"
no_trace "course menu"

# The down arrow moves the highlight (black on light grey) to the second test.
tmux_keys "$session" Down
highlighted() { tmux -L "$TMUX_SOCKET" capture-pane -p -e -t "$session" | grep -qF $'\e[47m B - '; }
for _ in $(seq 1 100); do highlighted && break; sleep 0.1; done
highlighted || fail "the down arrow did not move the highlight to B"

# The first test, its first section: every question answered with A until
# the result shows.
tmux_keys "$session" Up Enter
tmux_wait_for "$session" "Take a Test: This will give a test for a selected section." || fail "no test options"
tmux_keys "$session" Enter
tmux_wait_for "$session" "Select the section for which you want to take a test." || fail "no section menu"
tmux_keys "$session" Enter
tmux_wait_for "$session" "Choose an answer, Skip the question, or Cancel the test." || fail "no question"
tmux_keys "$session" Down
sleep 0.3
no_trace "a question"
for _ in $(seq 1 200); do
  screen=$(tmux_capture "$session")
  if grep -qF "Percentage Score:" <<<"$screen"; then break; fi
  if grep -qF "Choose an answer" <<<"$screen" && grep -qF "Question " <<<"$screen"; then
    before=$(grep -F "Question " <<<"$screen")
    tmux_keys "$session" a Enter
    for _ in $(seq 1 100); do
      now=$(tmux_capture "$session")
      grep -qF "Percentage Score:" <<<"$now" && break
      [ "$(grep -F "Question " <<<"$now")" != "$before" ] && break
      sleep 0.1
    done
  else
    sleep 0.1
  fi
done
tmux_wait_for "$session" "Percentage Score:" || fail "the test did not reach its result"
tmux_capture "$session" | grep -qF "Test Results for: SMOKE TEST" || fail "the result does not name the student"
no_trace "the result"

# Printed into a file named LPT1, without prescriptions.
: >"$data/course/LPT1"
tmux_keys "$session" p Enter
tmux_wait_for "$session" "Do you want prescriptions printed? (Y/N)" || fail "no prescriptions question"
tmux_keys "$session" n Enter
for _ in $(seq 1 100); do [ -s "$data/course/LPT1" ] && tail -c 1 "$data/course/LPT1" | grep -q $'\f' && break; sleep 0.1; done
grep -qF "Test Results for: SMOKE TEST" "$data/course/LPT1" || fail "the printout does not hold the result"
[ "$(tail -c 1 "$data/course/LPT1" | od -An -tu1 | tr -d ' ')" = 12 ] || fail "the printout does not end with a form feed"

tmux_keys "$session" Escape Enter
tmux_wait_for "$session" "Select the section for which you want to take a test." || fail "no section menu after the result"
tmux_keys "$session" Escape Enter
tmux_wait_for "$session" "Take a Test: This will give a test for a selected section." || fail "no test options again"
tmux_keys "$session" Escape Enter
tmux_wait_for "$session" " Sign-on " || fail "no course menu again"
tmux_keys "$session" Escape Enter
tmux_wait_for "$session" "Enter your FIRST name:" || fail "ESC, RETURN did not lead back to sign-on"
tmux_keys "$session" Escape
tmux_wait_for "$session" "Press any key to continue ..." || fail "no closing text"
no_trace "the closing text"
tmux_keys "$session" Enter
tmux_wait_ended "$session" 20 || fail "the program did not end"
status=$(tmux_exit_status "$session")
[ "$status" = 0 ] || fail "the program ended with status $status"
[ -s "$data/course/QEB~STU.DAT" ] || fail "the student was not stored"
[ -s "$data/course/QEB~RSP.DAT" ] || fail "the test was not saved"

# The run command built every tool that the README tells the teacher to run,
# and nothing the tests alone need.
tools=$(grep -o 'build-run/tools/qeb-[a-z]*' "$source_dir/README.md" | sort -u)
[ -n "$tools" ] || fail "the README names no tool of build-run"
for tool in $tools; do
  [ -x "$source_dir/$tool" ] || fail "run.sh did not build $tool, which the README names"
done
if cmake --build "$source_dir/build-run" --target help | grep -q '_replay'; then
  fail "run.sh's build has the fuzz replay programs"
fi
echo "terminal smoke test passed"
