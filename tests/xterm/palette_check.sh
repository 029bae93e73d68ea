#!/bin/sh
# Palette mode in a real xterm (Debian's xterm under Xvfb), run by hand:
#   tests/xterm/palette_check.sh build/appgen
# 1. xterm answers the colour query before the device attributes;
# 2. appgen chooses palette mode there by itself, and putting the user's
#    palette back (the 16 colours xterm reported, set again) is the last
#    thing it sends when it ends (here by SIGTERM);
# 3. the menu looks the same, pixel for pixel, in palette mode and in 24-bit
#    colour.
# Needs xterm, xvfb, x11-apps (xwd), xfonts-base and python3; takes a minute.
set -eu
appgen=$(realpath "${1:-build/appgen}")
work=$(mktemp -d)
display=:$((50 + $$ % 40))
Xvfb "$display" -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY="$display"
# A bitmap font (xfonts-base): a scalable font's block glyphs can reach a
# pixel into the next cell, and what stays of that depends on the order in
# which xterm repaints runs, which differs after a palette change.
term() { xterm -geometry 100x30+0+0 -fn 9x15 -e "$@"; }

cat >"$work/probe.sh" <<PROBE
#!/bin/sh
stty raw -echo
printf '\033]4;0;?\033\\\\\033[c'
timeout --foreground 1 dd bs=1 count=80 2>/dev/null >"$work/answer"
stty sane
PROBE
chmod +x "$work/probe.sh"
term "$work/probe.sh"
case "$(od -An -c "$work/answer" | tr -d ' \n')" in
  033]4\;0\;rgb:*033\[\?*c) echo "ok: xterm answers the colour query, then the attributes" ;;
  *) echo "FAIL: xterm answers: $(od -An -c "$work/answer")"; exit 1 ;;
esac

# Runs appgen in xterm with Env, recording its output; shoots the screen
# once the menu is up (28.1 s), then ends it with SIGTERM.
run() {
  name=$1
  shift
  term env "$@" script -q -f -c "sh -c 'echo \$\$ >$work/$name.pid; exec $appgen'" \
    "$work/$name.typescript" &
  xterm_pid=$!
  sleep 31
  xwd -root -silent >"$work/$name.xwd"
  kill -TERM "$(cat "$work/$name.pid")"
  wait $xterm_pid
}
run palette COLORTERM= APPGEN_PALETTE=
run truecolour COLORTERM=truecolor APPGEN_PALETTE=0

if grep -aq "$(printf '\033]4;[0-9]*;rgb:')" "$work/palette.typescript"; then
  echo "ok: palette mode chosen in xterm"
else
  echo "FAIL: no palette entries set in xterm"
  exit 1
fi
# The colours xterm reported set back last; after them only script's own
# trailer line, no escape sequence.
if python3 -c 'import sys
d = open(sys.argv[1], "rb").read()
i = d.rfind(b"\x1b]4;0;rgb:")
sys.exit(0 if i >= 0 and d[i:].count(b"\x1b") == 1 and b";15;rgb:" in d[i:] else 1)' \
  "$work/palette.typescript"; then
  echo "ok: the user's palette, as xterm reported it, is the last thing sent"
else
  echo "FAIL: the output ends in: $(tail -c 40 "$work/palette.typescript" | od -An -c)"
  exit 1
fi
if cmp -s "$work/palette.xwd" "$work/truecolour.xwd"; then
  echo "ok: the menu is the same, pixel for pixel, in palette mode and in 24-bit colour"
else
  cp "$work/palette.xwd" "$work/truecolour.xwd" /tmp/
  echo "FAIL: the menu differs between palette mode and 24-bit colour (shots in /tmp)"
  exit 1
fi
