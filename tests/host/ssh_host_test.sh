#!/usr/bin/env bash
# appgen-host end to end: the package's files installed, appgen-host enable
# run and Debian's sshd started on a free port, all inside a private mount
# namespace whose /etc, /usr, /var, /run and /dev are throwaway overlays, so
# the machine is left as it was found. Then, over ssh apply@127.0.0.1:
#   - a whole application typed in tmux arrives in the inbox, byte for byte
#     the file of the same keys typed locally, with its record; one whose
#     connection drops on the closing screen arrives as well;
#   - a command, no terminal, forwarding, the client's environment, sftp and
#     scp are refused and run nothing; a client value with a second line is
#     dropped whole;
#   - a connection without a session is closed by sshd; one source holds a
#     few places at most and delivers a few applications an hour;
#   - every session logs its end and why; a flood of Ctrl-Z and a hang-up
#     end it at once; a disk that fills mid-form loses no answer;
#   - only sshd lets apply in, and apply can add nothing to the inbox, nor
#     read or remove anything in it, but through the delivery step;
#   - enable checks every option before it changes anything.
# Sessions start at the menu and show each fade at its end (enable
# --skip-intro --reduced-motion) but where a check needs the intro or a fade:
# the session that sees the intro played over ssh, the one flooded and hung
# up in it, and the one that hangs up while the closing screen fades in.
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
pam_before=$(sha256sum </etc/pam.d/sshd)
host_start "$build" 5 --sessions-per-source 2 --skip-intro --reduced-motion
conf=/etc/appgen/host.conf
deliver=$prefix/libexec/appgen/appgen-deliver
session=$prefix/libexec/appgen/appgen-session

ssh_command="ssh ${ssh_options[*]} -t apply@127.0.0.1"
as_apply() { setpriv --reuid apply --regid apply --clear-groups "$@"; }
set_conf() { sed -i "s/^$1=.*/$1=$2/" "$conf"; } # NAME VALUE

# The log: a mark before a session, then the end line it wrote after it.
log_mark() { wc -l <"$syslog"; }
ended() { # MARK REASON: a session's end line with Reason came after Mark
  local i
  for ((i = 0; i < 100; i++)); do
    tail -n +$(($1 + 1)) "$syslog" | grep -q "appgen-session: session .* ended: $2 (" && return 0
    sleep 0.1
  done
  echo "no end line '$2' after line $1 of the log:" >&2
  tail -n +$(($1 + 1)) "$syslog" >&2
  return 1
}

# A connection with no session at all (ssh -N) is closed by sshd itself,
# within its 30 s; it runs beside the rest and is looked at the end.
(
  start=$SECONDS
  timeout 120 ssh "${ssh_options[@]}" -N apply@127.0.0.1 2>/dev/null || true
  echo $((SECONDS - start)) >"$scratch/no-session.seconds"
) &
no_session=$!

# Only apply is changed: root's settings are sshd's own.
check "root's logins are left as they were" \
  bash -c "/usr/sbin/sshd -T -C user=root,host=h,addr=127.0.0.1 | grep -qx 'forcecommand none'"
check "apply's login is the empty one and the forced command only" \
  bash -c "/usr/sbin/sshd -T -C user=apply,host=h,addr=127.0.0.1 | grep -qx 'permitemptypasswords yes'"
check "the global flood limits: per source well under the start, /64 a source" \
  bash -c "/usr/sbin/sshd -T | grep -qx 'maxstartups 15:30:70' && /usr/sbin/sshd -T | grep -qx 'persourcemaxstartups 5' &&
    /usr/sbin/sshd -T | grep -qx 'persourcenetblocksize 32:64'"

panes=0
pane() { # COMMAND: a new tmux server with a pane of 80x25 running it
  panes=$((panes + 1))
  t=$scratch/tmux-$panes
  tmux -S "$t" -f /dev/null new-session -d -x 80 -y 25 "$1; sleep 600"
}
close_pane() { tmux -S "${1:-$t}" kill-server 2>/dev/null || true; }
ssh_pid() { pgrep -P "$(tmux -S "${1:-$t}" display -p '#{pane_pid}')" -x ssh; }
no_session_dirs() { [ -z "$(find "$sessions" -mindepth 1 -type d)" ]; }
records() { find "$inbox" -name '*.record' | wc -l; }
appgen_env() { tr '\0' '\n' <"/proc/$(pgrep -u apply -x appgen | head -n 1)/environ"; }
appgen_command() { tr '\0' ' ' <"/proc/$(pgrep -u apply -x appgen | head -n 1)/cmdline"; echo; }
# A session's form runs: its appgen, not the appgen --answers that checks the
# file after it.
form_running() {
  local p
  for p in $(pgrep -u apply -x appgen); do
    tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q -- ' --idle-limit ' && return 0
  done
  return 1
}
forged() { # RECORD LINES (printf): handed to the delivery step with the local file
  { printf "$1"; printf '\n'; cat "$scratch/local/xx-halv.app"; } >"$scratch/forged"
  chmod 0644 "$scratch/forged"
  as_apply setsid -w sudo -n -u appgen-inbox "$deliver" <"$scratch/forged" >/dev/null 2>&1
}
export -f as_apply no_session_dirs records appgen_env appgen_command form_running forged wait_for
export scratch sessions inbox deliver

# The same keys typed locally and over ssh.
mkdir "$scratch/local"
pane "cd $scratch/local && $prefix/bin/appgen --skip-intro --reduced-motion"
type_application "$t" "dj halv"
close_pane
mark=$(log_mark)
pane "$ssh_command 2>$scratch/ssh.err"
type_application "$t" "dj halv"
wait_for "$t" "Your application has arrived" 30
close_pane
app=$(find "$inbox" -name '*.app')
check "one application in the inbox" [ "$(host_app_count)" -eq 1 ]
check "named by the UTC time and the handle" \
  bash -c "[[ '$app' =~ /[0-9]{8}T[0-9]{6}Z-dj_halv\.app$ ]]"
check "byte for byte the file typed locally" cmp "$app" "$scratch/local/xx-halv.app"
record=${app%.app}.record
check "its record names the times, the client and TERM" \
  bash -c "grep -q '^started: 20' '$record' && grep -q '^duration: [0-9]* s' '$record' &&
    grep -q '^client: 127.0.0.1 [0-9]* 127.0.0.1 $port$' '$record' && grep -q '^term: [a-z]' '$record'"
check "the inbox's user owns it, the group reads it" \
  bash -c "[ \"\$(stat -c %U:%G:%a '$app')\" = appgen-inbox:appgen:440 ]"
check "appgen --answers reads it" bash -c "$prefix/bin/appgen --answers '$app' | grep -q 'dj halv'"
check "its session directory is gone" no_session_dirs
check "the session logged its end: delivered, with the name" \
  bash -c "tail -n +$((mark + 1)) '$syslog' | grep -q 'ended: delivered ($(basename "$app"),'"

# The connection drops 0.1 s after the thank-you text shows, as a window
# closed on the closing screen: the application arrives all the same. (The
# closing screen's fade keeps the program there that long.)
set_conf reduced_motion no
mark=$(log_mark)
pane "$ssh_command"
type_application "$t" "late leaver"
sleep 0.1
kill -HUP "$(ssh_pid)"
for ((i = 0; i < 100; i++)); do [ "$(records)" -ge 2 ] && no_session_dirs && break; sleep 0.1; done
close_pane
set_conf reduced_motion yes
check "a hang-up on the closing screen still delivers one file and one record" \
  bash -c "[ \$(find '$inbox' -name '*-late_leaver.app' | wc -l) -eq 1 ] &&
    [ \$(find '$inbox' -name '*-late_leaver.record' | wc -l) -eq 1 ] && [ $(records) -eq 2 ]"
check "and logs it delivered" ended "$mark" delivered
check "and leaves no session directory" no_session_dirs

# Applicants cannot touch the inbox: not list, read, add or remove; nor run
# the delivery step but as the session does, with checked input.
check "apply cannot list, read, add to or remove from the inbox" \
  bash -c "! as_apply ls '$inbox' 2>/dev/null && ! as_apply cat '$app' 2>/dev/null &&
    ! as_apply touch '$inbox/planted.app' 2>/dev/null && ! as_apply rm -f '$app' 2>/dev/null &&
    ! as_apply ln -s /etc/passwd '$inbox/planted.app' 2>/dev/null && [ -f '$app' ] && [ ! -e '$inbox/planted.app' ]"
check "sudo lets apply run the delivery step alone, with no arguments" \
  bash -c "! as_apply sudo -n -u appgen-inbox /bin/sh -c true 2>/dev/null &&
    ! as_apply sudo -n -u appgen-inbox '$deliver' extra </dev/null 2>/dev/null &&
    ! as_apply sudo -n -u root '$deliver' </dev/null 2>/dev/null"
good='started: 2026-01-01T00:00:00Z\nfinished: 2026-01-01T00:01:00Z\nduration: 60\nclient: 192.0.2.1 5 192.0.2.2 22\nsource: 192.0.2.1\n'
bad_client=${good/client: 192.0.2.1 5/client: 192.0.2.1\\033 5}
while IFS='|' read -r what lines; do
  check "the delivery step refuses $what" bash -c "! forged '$lines' && [ \$(records) -eq 2 ]"
done <<EOF
a term of two lines|${good}term: xterm\nclient: 203.0.113.66\n
a client with a control byte|${bad_client}term: xterm\n
a line it does not know|${good}term: xterm\nnote: hi\n
a record with a value missing|started: 2026-01-01T00:00:00Z\n
EOF
check "the delivery step takes a whole application with a sound record" forged "${good}term: xterm\n"
printf 'not an application\r\n' >"$scratch/local/not.app"
check "and refuses a file that is not an application" \
  bash -c "! { printf '${good}term: xterm\n\n'; cat '$scratch/local/not.app'; } |
    as_apply setsid -w sudo -n -u appgen-inbox '$deliver' >/dev/null 2>&1 && [ \$(records) -eq 3 ]"
# A class sent in at once shares a name's time and handle: each still gets a
# name of its own, well past a hundred of them.
for ((i = 2; i <= 120; i++)); do : >"$inbox/20260101T000100Z-dj_halv-$i.record"; done
check "the 121st application of one second and handle gets a name of its own" \
  bash -c "forged '${good}term: xterm\n' && [ -f '$inbox/20260101T000100Z-dj_halv-121.app' ]"
find "$inbox" -name '2026010*' -delete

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
  check "$1 is refused and runs nothing" bash -c "[ ! -e '$marker' ] && [ \$(find '$inbox' -name '*.app' | wc -l) -eq 2 ]"
}
mark=$(log_mark)
refused "ssh -T" ssh "${ssh_options[@]}" -T apply@127.0.0.1
check "and logs its end: refused" ended "$mark" refused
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
check "scp left no file in the sessions' area" \
  bash -c "[ -z \"\$(find '$sessions' -mindepth 1 ! -name '*.lock' ! -name '*.source')\" ]"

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

# The client's values: a TERM with a second line is dropped whole (logged
# escaped, on one line), so appgen says it has no terminal type; LD_PRELOAD
# never reaches a process; an LC_ALL of two lines is dropped, a plain LANG
# kept.
client_script() { # NAME ENVIRONMENT SSH-OPTIONS: a client in a script of its own
  printf '#!/usr/bin/env bash\nexport %s\nexec ssh %s %s -t apply@127.0.0.1\n' "$2" "${ssh_options[*]}" "$3" \
    >"$scratch/$1"
  chmod +x "$scratch/$1"
}
client_script forged-term "TERM=\$'xterm\\nclient: 203.0.113.66\\n\\e]2;owned\\a'" ""
mark=$(log_mark)
pane "$scratch/forged-term"
check "a TERM of two lines is dropped whole" wait_for "$t" "TERM is not set" 30
check "the log has it escaped, on one line" \
  bash -c "tail -n +$((mark + 1)) '$syslog' | grep -qF 'TERM xterm\\nclient: 203.0.113.66\\n\\033]2;owned\\a refused' &&
    ! tail -n +$((mark + 1)) '$syslog' | grep -q '^client: ' && ! grep -q \$'\\e' '$syslog'"
check "and the session logs its end: unfinished" ended "$mark" unfinished
close_pane
client_script forged-locale "LC_ALL=\$'C.UTF-8\\nX=1' LANG=C.UTF-8" \
  "-o SendEnv=LC_ALL -o SendEnv=LANG -o SetEnv=LD_PRELOAD=/tmp/appgen-test-preload.so"
# This session plays the intro as appgen does by default: without the host's
# two settings, its first card comes where the menu would, and the session
# ends in it.
set_conf skip_intro no
set_conf reduced_motion no
mark=$(log_mark)
pane "$scratch/forged-locale"
check "without the motion settings a session plays the intro over ssh" \
  bash -c "wait_for '$t' 'Halvoren Productions' 30 && ! tmux -S '$t' capture-pane -p | grep -q 'apply as musician' &&
    ! appgen_command | grep -q -- '--skip-intro\|--reduced-motion'"
set_conf skip_intro yes
set_conf reduced_motion yes
check "an LC_ALL of two lines is dropped whole; a plain LANG is kept" \
  bash -c "! appgen_env | grep -q '^LC_ALL=' && ! appgen_env | grep -qx 'X=1' && appgen_env | grep -qx 'LANG=C.UTF-8'"
tmux -S "$t" send-keys C-c
check "Ctrl-C ends the session, logged unfinished" ended "$mark" unfinished
close_pane
check "-o SetEnv=LD_PRELOAD is refused and runs nothing" \
  bash -c "[ ! -e '$marker' ] && [ \$(find '$inbox' -name '*.app' | wc -l) -eq 2 ]"
check "Ctrl-C leaves no session directory" no_session_dirs

# One source holds two places here: a third session from it is turned away
# while they last; a session ended by a signal logs it.
mark=$(log_mark)
pane "$ssh_command"
first=$t
wait_for "$t" "apply as musician" 90
check "the host's --skip-intro and --reduced-motion reach appgen" \
  bash -c "appgen_command | grep -q -- '--idle-limit [0-9]* --skip-intro --reduced-motion '"
pane "$ssh_command"
second=$t
wait_for "$t" "apply as musician" 90
pane "$ssh_command"
check "a third session from the same source is turned away" wait_for "$t" "your address has 2 sessions open already" 30
check "and logs its end: limit" ended "$mark" limit
close_pane
mark=$(log_mark)
# The newest session's process group, as a shutdown ends it.
kill -TERM -- "-$(pgrep -n -u apply -x appgen-session)"
check "a session ended by SIGTERM logs it: signal" ended "$mark" signal
close_pane "$first"
close_pane "$second"

# A client killed mid-essay.
mark=$(log_mark)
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
kill -KILL "$(ssh_pid)"
for ((i = 0; i < 100; i++)); do no_session_dirs && break; sleep 0.2; done
close_pane
check "a client killed mid-essay leaves nothing" bash -c "[ \$(find '$inbox' -name '*.app' | wc -l) -eq 2 ]"
check "and no session directory" no_session_dirs
check "and logs its end: hang-up" ended "$mark" hang-up

# An idle session ends by itself (the limit is 4 s here; the menu waits for
# a key).
set_conf idle_seconds 4
mark=$(log_mark)
pane "$ssh_command"
check "an idle session ends, saying why" wait_for "$t" "appgen: no key for 4 seconds" 30
check "and logs its end: limit" ended "$mark" limit
close_pane
check "and leaves nothing" bash -c "[ \$(find '$inbox' -name '*.app' | wc -l) -eq 2 ]"
check "and no session directory" no_session_dirs
set_conf idle_seconds 900

# Two applications came from 127.0.0.1: with two an hour, the next session
# is turned away before its form.
set_conf deliveries_per_hour 2
mark=$(log_mark)
pane "$ssh_command"
check "a source over its hourly deliveries is turned away, politely" \
  wait_for "$t" "Sorry, 2 applications came from your address in the last hour" 30
check "and logs its end: limit" ended "$mark" limit
close_pane
set_conf deliveries_per_hour 10

# A flood of Ctrl-Z from the client (a hostile one, or a key held down)
# waits as one suspend, and the hang-up after it ends the session at once,
# in the intro as anywhere, rather than after the queued keys or the intro
# (played for this one).
set_conf skip_intro no
mark=$(log_mark)
# The feeder keeps the client's input open after the flood; it is ended
# with the client, not left to sleep its minute out.
{
  echo "$BASHPID" >"$scratch/feeder.pid"
  sleep 2
  head -c $((16 * 1024 * 1024)) /dev/zero | tr '\0' '\032'
  exec sleep 60
} |
  timeout 90 ssh "${ssh_options[@]}" -tt apply@127.0.0.1 >/dev/null 2>&1 &
flooder=$!
for ((i = 0; i < 100; i++)); do form_running && break; sleep 0.1; done
sleep 4
kill -KILL "$(pgrep -P "$flooder" -x ssh)" 2>/dev/null || true
for ((i = 0; i < 50; i++)); do form_running || break; sleep 0.1; done
check "a flood of Ctrl-Z then a hang-up ends the session within 5 s" bash -c "! form_running"
check "and logs its end: hang-up" ended "$mark" hang-up
kill "$(cat "$scratch/feeder.pid")" 2>/dev/null || true
wait "$flooder" 2>/dev/null || true
for ((i = 0; i < 100; i++)); do no_session_dirs && break; sleep 0.1; done
check "and leaves no session directory" no_session_dirs
set_conf skip_intro yes

# The sessions' disk fills while an applicant fills in the form: appgen keeps
# the answers and asks for room on its bottom row; once there is room again,
# Enter goes on and the application arrives whole.
mount -t tmpfs -o "size=1m,mode=2700,uid=$(id -u apply),gid=$(getent group appgen | cut -d: -f3)" \
  appgen-sessions "$sessions"
mark=$(log_mark)
pane "$ssh_command"
wait_for "$t" "apply as musician" 90
dd if=/dev/zero of="$sessions/filler" bs=4k 2>/dev/null || true
tmux -S "$t" send-keys Enter
wait_for "$t" "Handle:"
sleep 0.5
tmux -S "$t" send-keys -l "disk full"
tmux -S "$t" send-keys F10
check "a full disk mid-form keeps the answers and asks for room" \
  wait_for "$t" "The disk is full: your answers are kept. Enter: try again, Esc: give up" 30
rm -f "$sessions/filler"
tmux -S "$t" send-keys Enter
wait_for "$t" "Which tracker do you use"
tmux -S "$t" send-keys F10
wait_for "$t" "press enter."
tmux -S "$t" send-keys Enter
wait_for "$t" "Press F10 to save"
sleep 0.5
tmux -S "$t" send-keys -l "written on a full disk"
tmux -S "$t" send-keys F10
wait_for "$t" "Now, all that remains"
wait_for "$t" "press enter."
tmux -S "$t" send-keys Enter
check "once there is room, Enter goes on and the application arrives" \
  wait_for "$t" "Your application has arrived" 30
check "  (whole: one file, which the delivery step read back)" \
  bash -c "[ \$(find '$inbox' -name '*-disk_full.app' | wc -l) -eq 1 ]"
check "and logs it delivered" ended "$mark" delivered
close_pane
for ((i = 0; i < 100; i++)); do no_session_dirs && break; sleep 0.1; done
umount "$sessions"

# Only sshd lets apply in: the password stays locked, su refuses it, and
# the session program refuses to run under anything but sshd.
check "apply's password is locked" bash -c "[ \"\$(getent shadow apply | cut -d: -f2)\" = '!' ]"
check "su apply is refused to a local user, with an empty password" \
  bash -c "! printf '\\n' | setsid runuser -u nobody -- su apply -c true >/dev/null 2>&1"
check "the session program refuses a parent that is not sshd" \
  bash -c "script -qec \"setpriv --reuid apply --regid apply --clear-groups env SSH_CONNECTION='198.51.100.7 1 2 3' \
    $session\" /dev/null | grep -q 'serves ssh apply@test.invalid sessions only' && no_session_dirs"

# enable checks every option, in decimal, before it changes anything.
saved=$scratch/host.conf.saved
cp "$conf" "$saved"
unchanged() { cmp -s "$conf" "$saved" && [ -z "$(find /etc -name '*.new' 2>/dev/null)" ]; }
while IFS='|' read -r what args expect; do
  cp "$saved" "$conf"
  # shellcheck disable=SC2086
  if [ "$expect" = refused ]; then
    check "enable refuses $what and changes nothing" \
      bash -c "! '$prefix/sbin/appgen-host' enable --sessions 5 --address test.invalid $args >/dev/null 2>&1"
    check "  (the host as it was after: $what)" unchanged
  else
    "$prefix/sbin/appgen-host" enable --sessions 5 --address test.invalid $args >/dev/null 2>&1 || true
    check "enable reads $what in decimal" grep -qx "$expect" "$conf"
    check "  (no .new file left: $what)" bash -c "[ -z \"\$(find /etc -name '*.new')\" ]"
  fi
done <<'EOF'
--idle-minutes 0010|--idle-minutes 0010|idle_seconds=600
--idle-minutes 0009|--idle-minutes 0009|idle_seconds=540
--sessions-per-source 0099|--sessions-per-source 0099|sessions_per_source=99
a number out of range after a good one|--idle-minutes 10 --deliveries-per-hour 0|refused
a number that is no number|--sessions-per-source 3x|refused
a last option without its value|--idle-minutes 10 --sessions-per-source|refused
EOF
cp "$saved" "$conf"
check "enable refuses an address of two lines and changes nothing" \
  bash -c "! '$prefix/sbin/appgen-host' enable --address \"\$(printf 'a\\nb')\" >/dev/null 2>&1"
check "  (the host as it was after the address)" unchanged

# A session at its menu when the service is turned off logs why it ended.
mark=$(log_mark)
pane "$ssh_command"
wait_for "$t" "apply as musician" 90
"$prefix/sbin/appgen-host" disable >/dev/null
check "a session ended by disable logs it: disable" ended "$mark" disable
close_pane
check "disable removes the users, the drop-in and the sudo rule, keeps the inbox" \
  bash -c "! getent passwd apply && ! getent passwd appgen-inbox && [ ! -e /etc/ssh/sshd_config.d/appgen.conf ] &&
    [ ! -e /etc/sudoers.d/appgen ] && [ -f '$app' ]"
check "disable gives sshd's settings back as they were (sshd -T)" \
  bash -c "/usr/sbin/sshd -T -C user=root,host=h,addr=127.0.0.1 2>&1 | cmp -s - '$scratch/sshd-settings.before'"
check "disable gives sshd's PAM stack back byte for byte" \
  bash -c "[ \"\$(sha256sum </etc/pam.d/sshd)\" = '$pam_before' ]"

wait "$no_session" || true
check "sshd closed a connection without a session within 45 s (took $(cat "$scratch/no-session.seconds") s)" \
  bash -c "[ \$(cat '$scratch/no-session.seconds') -le 45 ]"

if [ $failures -ne 0 ]; then
  echo "sshd's log:"
  tail -n 30 "$scratch/sshd.log"
  echo "the sessions' log:"
  grep appgen-session "$syslog" | tail -n 30
  exit 1
fi
