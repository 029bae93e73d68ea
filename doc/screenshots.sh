#!/usr/bin/env bash
# Makes the README's pictures from a real run: appgen in an 80x25 tmux pane
# with 24-bit colour, captured at the menu and in a filled-in form, each
# capture drawn as a PNG by ansi2png.py.
#
# usage: doc/screenshots.sh [APPGEN_BINARY]   (default: build/appgen)
# Needs tmux, python3 and the console fonts of console-setup-linux.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/appgen}")
[ -x "$binary" ] || { echo "screenshots: no binary at $binary (make build first)" >&2; exit 1; }

work=$(mktemp -d)
socket="appgen-shots-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

tmux_ -u new-session -d -s shots -x 80 -y 25 \
  "cd '$work' && env COLORTERM=truecolor TERM=xterm-256color LANG=C.UTF-8 '$binary'; sleep 60"

capture() { tmux_ capture-pane -e -p -t shots; }
plain() { tmux_ capture-pane -p -t shots; }

# Waits until the pane shows Text and has not changed for a second (fades done).
settle() {
  local text=$1 previous="" same=0
  for _ in $(seq 1 300); do
    sleep 0.25
    local now
    now=$(capture)
    if [[ "$(plain)" == *"$text"* && "$now" == "$previous" ]]; then
      same=$((same + 1))
      [ "$same" -ge 4 ] && return 0
    else
      same=0
    fi
    previous=$now
  done
  echo "screenshots: the screen never settled on \"$text\"" >&2
  capture >&2
  exit 1
}

type_() { tmux_ send-keys -t shots -l "$1"; }
key() { tmux_ send-keys -t shots "$@"; }

shoot() {
  local name=$1 cursor
  capture >"$work/$name.ans"
  cursor=$(tmux_ display -p -t shots '#{cursor_flag} #{cursor_x},#{cursor_y}')
  if [ "${cursor%% *}" = 1 ]; then
    python3 doc/ansi2png.py "$work/$name.ans" "doc/$name.png" --cursor "${cursor#* }"
  else
    python3 doc/ansi2png.py "$work/$name.ans" "doc/$name.png"
  fi
  echo "doc/$name.png: $(stat -c %s "doc/$name.png") bytes"
}

# The menu, after the half-minute intro, with its first item highlighted.
settle "apply as other"
shoot menu

# The personal info form, filled in, the cursor in the last field.
key Enter
settle "personal info"
answers=("synthwave" "Kari Nordby" "121275" "12 Tracker Lane" "Oslo" "Norway" "CET"
  "5551234567" "5557654321" "kari@example.org" "twice a day" "evenings after 6 pm CET")
for i in "${!answers[@]}"; do
  [ "$i" -gt 0 ] && key Tab
  type_ "${answers[$i]}"
done
settle "evenings after 6 pm CET"
shoot form

key C-c
