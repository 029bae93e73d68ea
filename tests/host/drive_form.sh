# Types a whole application into appgen running in a tmux pane: sourced by the
# ssh hosting test and its load benchmark.
#
#   tmux_at SOCKET          the tmux command for that server (tmux -S SOCKET)
#   wait_for SOCKET TEXT [SECONDS]
#   type_application SOCKET HANDLE [DELAY]   DELAY: seconds between keys
#                                            (0: each answer sent at once)

tmux_at() { tmux -S "$1" "${@:2}"; }

# The pane's text holds Text, within Seconds (default 60).
wait_for() {
  local socket=$1 text=$2 seconds=${3:-60} i
  for ((i = 0; i < seconds * 10; i++)); do
    tmux -S "$socket" capture-pane -p 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  echo "never saw '$text'; the screen:" >&2
  tmux -S "$socket" capture-pane -p >&2 2>/dev/null
  return 1
}

# Text typed into the pane, a key at a time with Delay between them.
type_text() {
  local socket=$1 text=$2 delay=$3 i
  if [ "$delay" = 0 ]; then
    tmux -S "$socket" send-keys -l -- "$text"
    return
  fi
  for ((i = 0; i < ${#text}; i++)); do
    tmux -S "$socket" send-keys -l -- "${text:i:1}"
    sleep "$delay"
  done
}

# The menu's first role (musician), the personal information, the role's
# form, the essay and the closing screens, up to the program's end.
type_application() {
  local s=$1 handle=$2 delay=${3:-0}
  wait_for "$s" "apply as musician" 90 || return 1
  tmux_at "$s" send-keys Enter
  wait_for "$s" "Handle:" || return 1
  sleep 0.5
  type_text "$s" "$handle" "$delay"
  tmux_at "$s" send-keys Tab
  type_text "$s" "Anna Berg" "$delay"
  tmux_at "$s" send-keys F10
  wait_for "$s" "Which tracker do you use" || return 1
  sleep 0.5
  type_text "$s" "FastTracker 2.08" "$delay"
  tmux_at "$s" send-keys F10
  wait_for "$s" "press enter." || return 1
  tmux_at "$s" send-keys Enter
  wait_for "$s" "Press F10 to save" || return 1
  sleep 0.5
  type_text "$s" "I write tunes at night and draw by day." "$delay"
  tmux_at "$s" send-keys F10
  wait_for "$s" "Now, all that remains" || return 1
  wait_for "$s" "press enter." || return 1
  tmux_at "$s" send-keys Enter
  wait_for "$s" "thanks for applying to halvoren" || return 1
}
