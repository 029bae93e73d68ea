#!/usr/bin/env bash
# appgen-host's telnet entrance end to end: the package's files installed,
# appgen-host enable --telnet run on a free port and openbsd-inetd started
# (systemd does not run in the throwaway host), all inside a private mount
# namespace whose /etc, /usr, /var, /run and /dev are throwaway overlays.
# Then, with Debian's telnet client in tmux:
#   - a whole application arrives in the inbox, byte for byte the file of the
#     same keys typed locally, its record saying it came by telnet;
#   - a caller who hangs up at the menu, mid-form or on the closing screen
#     leaves no process behind, and only the finished application arrives;
#   - status shows the entrance, enable says that telnet is in the clear,
#     and disable --telnet takes it away again, leaving ssh as it was.
# Sessions start at the menu and show each fade at its end (enable
# --skip-intro --reduced-motion) but for the callers who hang up, one of
# them while the closing screen fades in.
#
#   telnet_host_test.sh BUILD_DIR      (as root; otherwise reported skipped)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: telnet_host_test.sh BUILD_DIR}" && pwd)

# shellcheck source=throwaway_host.sh
. "$here/throwaway_host.sh"
# shellcheck source=drive_form.sh
. "$here/drive_form.sh"
[ -x "$build/appgen-telnet" ] || skip "this build has no telnet (libtelnet-dev is not installed)"
command -v telnet >/dev/null || skip "the telnet hosting test needs Debian's telnet client (make test installs it)"
[ -x /usr/sbin/inetd ] || skip "the telnet hosting test needs openbsd-inetd (make test installs it)"
host_namespace "the telnet hosting test" "$@"

telnet_port=$(free_port)
host_start "$build" 5 --sessions-per-source 4 --telnet --telnet-port "$telnet_port" \
  --skip-intro --reduced-motion
conf=/etc/appgen/host.conf
set_conf() { sed -i "s/^$1=.*/$1=$2/" "$conf"; } # NAME VALUE
inetd_pid=
telnet_stop() {
  [ -z "$inetd_pid" ] || kill "$inetd_pid" 2>/dev/null || true
  host_stop
}
trap telnet_stop EXIT

log_mark() { wc -l <"$syslog"; }
# The processes of apply in this namespace (other hosts' tests may run
# sessions of a user apply of their own beside this one).
namespace=$(readlink /proc/self/ns/mnt)
ours() { # pgrep's options
  local p
  for p in $(pgrep "$@"); do
    [ "$(readlink "/proc/$p/ns/mnt" 2>/dev/null)" = "$namespace" ] && echo "$p"
  done
  true
}
no_session_left() { [ -z "$(ours -u apply)" ]; }
export -f ours no_session_left
export namespace

check "enable says in one line that telnet is in the clear, pointing to ssh" \
  grep -qx "appgen-host: telnet carries the answers in the clear; applicants who can should use ssh apply@test.invalid" \
  "$scratch/enable.log"
check "enable put the entrance into inetd's configuration" \
  grep -q "^\*:$telnet_port	stream	tcp	nowait\.[0-9]*	apply	$prefix/libexec/appgen/appgen-telnet	appgen-telnet$" \
  /etc/inetd.conf

# inetd in the foreground (-i), as its service would run it; it writes its
# pid file, through which appgen-host tells it of changes.
/usr/sbin/inetd -i /etc/inetd.conf 2>"$scratch/inetd.log" &
inetd_pid=$!
for ((i = 0; i < 100; i++)); do (: </dev/tcp/127.0.0.1/"$telnet_port") 2>/dev/null && break; sleep 0.1; done
check "status shows the entrance, on" \
  bash -c "'$prefix/sbin/appgen-host' status | grep -qx 'telnet: on, port $telnet_port (inetd: running); answers travel in the clear'"

pane() { # NAME COMMAND: a new tmux server with a pane of 80x25 running Command; its socket
  tmux -S "$scratch/tmux-$1" -f /dev/null new-session -d -x 80 -y 25 "$2; sleep 600"
  echo "$scratch/tmux-$1"
}
close_pane() { tmux -S "$1" kill-server 2>/dev/null || true; }
telnet_pid() { pgrep -P "$(tmux -S "$1" display -p '#{pane_pid}')" -x telnet; }
telnet_command="telnet 127.0.0.1 $telnet_port"

# The same keys typed locally and by telnet.
mkdir "$scratch/local"
t=$(pane local "cd $scratch/local && $prefix/bin/appgen --skip-intro --reduced-motion")
type_application "$t" "dj halv"
close_pane "$t"
mark=$(log_mark)
t=$(pane whole "$telnet_command")
type_application "$t" "dj halv"
wait_for "$t" "Your application has arrived" 30
check "the caller sees the connection closed" wait_for "$t" "Connection closed by foreign host" 10
close_pane "$t"
app=$(find "$inbox" -name '*.app')
check "one application in the inbox" [ "$(host_app_count)" -eq 1 ]
check "byte for byte the file typed locally" cmp "$app" "$scratch/local/xx-halv.app"
record=${app%.app}.record
check "its record names the client and the terminal, and telnet" \
  bash -c "grep -q '^client: 127.0.0.1 [0-9]* 127.0.0.1 $telnet_port$' '$record' &&
    grep -q '^term: [a-z]' '$record' && grep -qx 'via: telnet' '$record'"
check "the session logged its start by telnet and its end: delivered" \
  bash -c "tail -n +$((mark + 1)) '$syslog' | grep -q 'session 1 from 127.0.0.1 started (TERM [a-z].*, telnet)' &&
    tail -n +$((mark + 1)) '$syslog' | grep -q 'ended: delivered ($(basename "$app"),'"
for ((i = 0; i < 50; i++)); do no_session_left && break; sleep 0.1; done
check "and no process is left" no_session_left

# Three callers at once, each hanging up at a different place: the menu,
# mid-form, and the closing screen, while it fades in (the fades played).
set_conf reduced_motion no
menu=$(pane menu "$telnet_command")
form=$(pane form "$telnet_command")
closing=$(pane closing "$telnet_command")
wait_for "$menu" "apply as musician" 90
check "tmux's terminal answers the probe: UTF-8, by APPGEN_CHARSET" \
  bash -c "for p in \$(ours -u apply -x appgen); do tr '\\0' '\\n' <\"/proc/\$p/environ\"; done |
    grep -qx 'APPGEN_CHARSET=utf-8'"
kill -KILL "$(telnet_pid "$menu")"
wait_for "$form" "apply as musician" 90
tmux -S "$form" send-keys Enter
wait_for "$form" "Handle:"
sleep 0.5
tmux -S "$form" send-keys -l "half done"
sleep 0.5
kill -KILL "$(telnet_pid "$form")"
type_application "$closing" "late leaver"
sleep 0.1
kill -KILL "$(telnet_pid "$closing")"
for ((i = 0; i < 100; i++)); do no_session_left && break; sleep 0.1; done
check "callers hanging up at the menu, mid-form and on the closing screen leave no process" no_session_left
check "only the finished application arrives" \
  bash -c "[ \$(find '$inbox' -name '*.app' | wc -l) -eq 2 ] && [ \$(find '$inbox' -name '*-late_leaver.app' | wc -l) -eq 1 ]"
check "and no session directory" bash -c "[ -z \"\$(find '$sessions' -mindepth 1 -type d)\" ]"
check "the sessions logged two hang-ups" \
  bash -c "[ \$(grep -c 'appgen-session: session .* ended: hang-up (' '$syslog') -eq 2 ]"
for p in "$menu" "$form" "$closing"; do close_pane "$p"; done
set_conf reduced_motion yes

# disable --telnet: the entrance goes, ssh stays.
"$prefix/sbin/appgen-host" disable --telnet >/dev/null
check "disable --telnet takes inetd's lines out and leaves ssh on" \
  bash -c "! grep -q appgen /etc/inetd.conf && [ -f /etc/ssh/sshd_config.d/appgen.conf ] &&
    ! grep -q '^telnet_port=' /etc/appgen/host.conf"
check "status shows telnet off" bash -c "'$prefix/sbin/appgen-host' status | grep -qx 'telnet: off'"
sleep 0.5
check "and inetd no longer takes telnet callers" bash -c "! (: </dev/tcp/127.0.0.1/$telnet_port) 2>/dev/null"

if [ $failures -ne 0 ]; then
  echo "inetd's log:"
  tail -n 30 "$scratch/inetd.log"
  echo "the sessions' log:"
  grep -E 'appgen-session|inetd' "$syslog" | tail -n 30
  exit 1
fi
