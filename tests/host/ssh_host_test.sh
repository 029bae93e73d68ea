#!/usr/bin/env bash
# appgen-host end to end: the package's files installed, appgen-host enable
# run and Debian's sshd started on a free port, all inside a private mount
# namespace whose /etc, /usr, /var and /run are throwaway overlays, so the
# machine is left as it was found. Then, over ssh apply@127.0.0.1:
#   - a whole application typed in tmux arrives in the inbox, byte for byte
#     the file of the same keys typed locally, with its record;
#   - a command, no terminal, forwarding, the client's environment, sftp and
#     scp are refused and run nothing;
#   - a client killed mid-essay and an idle session leave nothing behind.
#
#   ssh_host_test.sh BUILD_DIR      (as root; otherwise reported skipped)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: ssh_host_test.sh BUILD_DIR}" && pwd)

# shellcheck source=throwaway_host.sh
. "$here/throwaway_host.sh"
# shellcheck source=drive_form.sh
. "$here/drive_form.sh"
host_namespace "the ssh hosting test" "$@"
host_start "$build" 5

failures=0
check() { # DESCRIPTION COMMAND...
  if "${@:2}"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}
ssh_command="ssh ${ssh_options[*]} -t apply@127.0.0.1"

# Only apply is changed: root's settings are sshd's own.
check "root's logins are left as they were" \
  bash -c "/usr/sbin/sshd -T -C user=root,host=h,addr=127.0.0.1 | grep -qx 'forcecommand none'"
check "apply's login is the empty password and the forced command only" \
  bash -c "/usr/sbin/sshd -T -C user=apply,host=h,addr=127.0.0.1 | grep -qx 'permitemptypasswords yes'"

panes=0
pane() { # COMMAND: a new tmux server with a pane of 80x25 running it
  [ -z "${t:-}" ] || tmux -S "$t" kill-server 2>/dev/null || true
  panes=$((panes + 1))
  t=$scratch/tmux-$panes
  tmux -S "$t" -f /dev/null new-session -d -x 80 -y 25 "$1; sleep 600"
}
no_session_dirs() { [ -z "$(find "$sessions" -mindepth 1 -type d)" ]; }

# The same keys typed locally and over ssh.
mkdir "$scratch/local"
pane "cd $scratch/local && $prefix/bin/appgen"
type_application "$t" "dj halv"
pane "$ssh_command 2>$scratch/ssh.err"
type_application "$t" "dj halv"
wait_for "$t" "Your application has arrived" 30
app=$(find "$inbox" -name '*.app')
check "one application in the inbox" [ "$(host_app_count)" -eq 1 ]
check "named by the UTC time and the handle" \
  bash -c "[[ '$app' =~ /[0-9]{8}T[0-9]{6}Z-dj_halv\.app$ ]]"
check "byte for byte the file typed locally" cmp "$app" "$scratch/local/xx-halv.app"
record=${app%.app}.record
check "its record names the times, the client and TERM" \
  bash -c "grep -q '^started: 20' '$record' && grep -q '^duration: [0-9]* s' '$record' &&
    grep -q '^client: 127.0.0.1 [0-9]* 127.0.0.1 $port$' '$record' && grep -q '^term: [a-z]' '$record'"
check "the group reads it, applicants do not" \
  bash -c "[ \"\$(stat -c %a:%G '$app')\" = 40:appgen ] &&
    ! setpriv --reuid apply --regid apply --clear-groups cat '$app' 2>/dev/null &&
    ! setpriv --reuid apply --regid apply --clear-groups ls '$inbox' 2>/dev/null"
check "appgen --answers reads it" bash -c "$prefix/bin/appgen --answers '$app' | grep -q 'dj halv'"
check "its session directory is gone" no_session_dirs

# Refused, with nothing run: each would make Marker if it ran anything.
marker=$scratch/ran
cc -shared -fPIC -o /tmp/appgen-test-preload.so -x c - <<EOF
#include <stdio.h>
__attribute__((constructor)) static void ran(void) { fclose(fopen("$marker", "w")); }
EOF
refused() { # DESCRIPTION COMMAND...: fails or prints the refusal, and runs nothing
  local out
  out=$(timeout 20 "${@:2}" 2>&1 </dev/null) && ! grep -q "connect with ssh -t apply@test.invalid" <<<"$out" &&
    { echo "FAILED: $1 was not refused: $out"; failures=$((failures + 1)); return; }
  check "$1 is refused and runs nothing" bash -c "[ ! -e '$marker' ] && [ \$(find '$inbox' -name '*.app' | wc -l) -eq 1 ]"
}
refused "ssh -T" ssh "${ssh_options[@]}" -T apply@127.0.0.1
refused "a command" ssh "${ssh_options[@]}" apply@127.0.0.1 "touch $marker"
refused "a command with a terminal" ssh "${ssh_options[@]}" -tt apply@127.0.0.1 "touch $marker"
refused "-R forwarding" ssh "${ssh_options[@]}" -N -o ExitOnForwardFailure=yes \
  -R "127.0.0.1:$((port + 1)):127.0.0.1:$port" apply@127.0.0.1
refused "sftp" sftp -F /dev/null -P "$port" -o BatchMode=yes -o StrictHostKeyChecking=no \
  -o UserKnownHostsFile=/dev/null apply@127.0.0.1:/etc/hostname "$marker"
refused "scp" scp -F /dev/null -P "$port" -o BatchMode=yes -o StrictHostKeyChecking=no \
  -o UserKnownHostsFile=/dev/null /etc/hostname "apply@127.0.0.1:$marker"
refused "scp -O" scp -O -F /dev/null -P "$port" -o BatchMode=yes -o StrictHostKeyChecking=no \
  -o UserKnownHostsFile=/dev/null /etc/hostname "apply@127.0.0.1:$marker"
check "scp left no file in the sessions' area" bash -c "[ -z \"\$(find '$sessions' -mindepth 1 ! -name '*.lock')\" ]"

# -L and -D: the tunnel opens on this side; a connection through it must not
# reach sshd (whose banner would come back).
through() { # PORT, BYTES TO SEND FIRST: what comes back within a few seconds
  timeout 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1; printf '$2' >&3; timeout 3 cat <&3" 2>/dev/null | tr -d '\0' || true
}
no_banner() { ! grep -q SSH- <<<"$1"; }
ssh "${ssh_options[@]}" -N -L "$((port + 2)):127.0.0.1:$port" -D "$((port + 3))" apply@127.0.0.1 &
tunnel=$!
sleep 2
check "-L forwarding is refused" no_banner "$(through $((port + 2)) '')"
socks=$(printf '\\x05\\x01\\x00\\x05\\x01\\x00\\x01\\x7f\\x00\\x00\\x01\\x%02x\\x%02x' $((port / 256)) $((port % 256)))
check "-D forwarding is refused" no_banner "$(through $((port + 3)) "$socks")"
kill $tunnel 2>/dev/null || true

# The client's LD_PRELOAD never reaches a process: the session runs clean.
pane "ssh ${ssh_options[*]} -t -o SetEnv=LD_PRELOAD=/tmp/appgen-test-preload.so apply@127.0.0.1"
wait_for "$t" "apply as musician" 90
tmux -S "$t" send-keys C-c
sleep 2
check "-o SetEnv=LD_PRELOAD is refused and runs nothing" bash -c "[ ! -e '$marker' ] && [ \$(find '$inbox' -name '*.app' | wc -l) -eq 1 ]"
check "Ctrl-C leaves no session directory" no_session_dirs

# A client killed mid-essay.
pane "$ssh_command"
wait_for "$t" "apply as musician" 90
tmux -S "$t" send-keys Enter
wait_for "$t" "Handle:"
sleep 0.5
tmux -S "$t" send-keys -l "kestrel"
tmux -S "$t" send-keys F10
wait_for "$t" "Which tracker do you use"
tmux -S "$t" send-keys F10
wait_for "$t" "press enter."
tmux -S "$t" send-keys Enter
wait_for "$t" "Press F10 to save"
tmux -S "$t" send-keys -l "half an essay"
sleep 1
kill -KILL "$(pgrep -P "$(tmux -S "$t" display -p '#{pane_pid}')" -x ssh)"
for ((i = 0; i < 100; i++)); do no_session_dirs && break; sleep 0.2; done
check "a client killed mid-essay leaves nothing" bash -c "[ \$(find '$inbox' -name '*.app' | wc -l) -eq 1 ]"
check "and no session directory" no_session_dirs

# An idle session ends by itself (the limit is 4 s here; the intro that the
# menu waits for counts as idle).
sed -i 's/^idle_seconds=.*/idle_seconds=4/' /etc/appgen/host.conf
pane "$ssh_command"
check "an idle session ends, saying why" wait_for "$t" "appgen: no key for 4 seconds" 30
sleep 1
check "and leaves nothing" bash -c "[ \$(find '$inbox' -name '*.app' | wc -l) -eq 1 ]"
check "and no session directory" no_session_dirs

# Off again: the drop-in and the user go, the inbox stays.
"$prefix/sbin/appgen-host" disable >/dev/null
check "disable removes the user and the drop-in, keeps the inbox" \
  bash -c "! getent passwd apply && [ ! -e /etc/ssh/sshd_config.d/appgen.conf ] && [ -f '$app' ]"

if [ $failures -ne 0 ]; then
  echo "sshd's log:"
  tail -n 30 "$scratch/sshd.log"
  exit 1
fi
