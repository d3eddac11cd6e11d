# Helpers for driving a program in a detached tmux session. Source this file;
# every function takes the session name first.

# tmux is installed only when it is missing.
tmux_ensure() {
  command -v tmux >/dev/null 2>&1 && return 0
  echo "tmux is missing; installing it" >&2
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y tmux >/dev/null
  else
    sudo -n apt-get install -y tmux >/dev/null
  fi
  command -v tmux >/dev/null 2>&1
}

# tmux_start SESSION WIDTH HEIGHT COMMAND...: the command in a fresh session
# (on a private server socket, so that no user session is touched). A small
# shell around it writes its exit status to a file when it ends: tmux itself
# sometimes leaves an ended pane's status uncollected.
tmux_start() {
  local session=$1 width=$2 height=$3
  shift 3
  TMUX_SOCKET=${TMUX_SOCKET:-qeb-smoke-$$}
  TMUX_STATUS_DIR=$(mktemp -d)
  local record="\"\$@\"; echo \$? > $TMUX_STATUS_DIR/$session.status"
  tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -s "$session" -x "$width" -y "$height" \
    "$(printf '%q ' sh -c "$record" sh "$@")" || return 1
  tmux -L "$TMUX_SOCKET" set-option -t "$session" remain-on-exit on >/dev/null
}

tmux_keys() {
  local session=$1
  shift
  tmux -L "$TMUX_SOCKET" send-keys -t "$session" "$@"
}


# tmux_capture SESSION: the pane's text now.
tmux_capture() {
  tmux -L "$TMUX_SOCKET" capture-pane -p -t "$1"
}

# tmux_wait_for SESSION TEXT [SECONDS]: polls the pane every 0.1 s until the
# text shows (fixed string), at most SECONDS (default 10). Fails otherwise.
tmux_wait_for() {
  local session=$1 text=$2 seconds=${3:-10}
  local tries=$((seconds * 10))
  while [ "$tries" -gt 0 ]; do
    if tmux_capture "$session" | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# tmux_wait_ended SESSION [SECONDS]: polls until the session's command has
# ended.
tmux_wait_ended() {
  local session=$1 seconds=${2:-10}
  local tries=$((seconds * 10))
  while [ "$tries" -gt 0 ]; do
    if [ -s "$TMUX_STATUS_DIR/$session.status" ]; then return 0; fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# The exit status of the session's ended command (128 + N for signal N).
tmux_exit_status() {
  cat "$TMUX_STATUS_DIR/$1.status" 2>/dev/null
}

tmux_stop() {
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
  [ -n "${TMUX_STATUS_DIR:-}" ] && rm -rf "$TMUX_STATUS_DIR"
  return 0
}
