#!/usr/bin/env bash
# Load benchmark of appgen-host: N concurrent sessions, `ssh apply@127.0.0.1`
# and `telnet 127.0.0.1 PORT` (Debian's telnet client, the entrance served
# by openbsd-inetd as on a host without systemd), each typing a whole
# application at typing speed, on the throwaway host of the end-to-end tests
# (as root). The sessions start 0.3 s apart and wait at their menus until all
# N are there, then all type at once. For each kind and N: every inbox file
# compared with the same answers typed locally, memory per session (PSS of
# the entrance's and the sessions' processes while all N are alive at their
# menus, over the sessions alive), CPU per application (the entrance's
# children, reaped by sshd or inetd; and appgen's own, read from /proc while
# it runs), the time from connect to the first output and the load average.
# The first output is ssh's first byte; by telnet, the first byte after the
# entrance's character-set probe (the probe's own time is shown beside it);
# the program's first frame follows within milliseconds.
#
#   bench/host_bench.sh BUILD_DIR [N...]     (default N: 10 25 50)
#   HOST_KINDS="ssh telnet"                  the kinds of session, in order
#                                            (default both; other words,
#                                            such as web, are left to
#                                            bench/web_host_bench.sh)
set -euo pipefail
trap 'echo "host_bench.sh: failed at line $LINENO" >&2' ERR
here=$(cd "$(dirname "$0")/../tests/host" && pwd)
build=$(cd "${1:?usage: host_bench.sh BUILD_DIR [N...]}" && pwd)
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10 25 50)
. "$here/throwaway_host.sh"
. "$here/drive_form.sh"

# The benchmark's own typists must not be the load it measures: at 200
# sessions, a tmux command for every key and a screen read every 0.1 s would
# take more of the two cores than the sessions do. So each word goes in one
# command, after as long as typing it one key at a time takes (the same
# characters a second), and the screens are read every 0.5 s.
type_text() {
  local socket=$1 text=$2 delay=$3 word
  if [ "$delay" = 0 ]; then
    tmux -S "$socket" send-keys -l -- "$text"
    return
  fi
  while [ -n "$text" ]; do
    word=${text%%' '*}
    [ "$word" = "$text" ] || word="$word "
    text=${text#"$word"}
    sleep "$(echo "$delay * ${#word}" | bc)"
    tmux -S "$socket" send-keys -l -- "$word"
  done
}
wait_for() {
  local socket=$1 text=$2 seconds=${3:-60} i
  for ((i = 0; i < seconds * 2; i++)); do
    tmux -S "$socket" capture-pane -p 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.5
  done
  echo "never saw '$text'; the screen:" >&2
  tmux -S "$socket" capture-pane -p >&2 2>/dev/null
  return 1
}

# The kinds of session asked for; telnet where this build and host have it.
kinds=()
for kind in ${HOST_KINDS:-ssh telnet}; do
  case $kind in
    ssh) kinds+=(ssh) ;;
    telnet)
      if [ ! -x "$build/appgen-telnet" ]; then
        echo "telnet sessions left out: this build has no telnet (libtelnet-dev is not installed)"
      elif ! command -v telnet >/dev/null || [ ! -x /usr/sbin/inetd ]; then
        echo "telnet sessions left out: they need Debian's telnet client and openbsd-inetd"
      else
        kinds+=(telnet)
      fi
      ;;
    web) ;; # bench/web_host_bench.sh
    *)
      echo "host_bench.sh: HOST_KINDS takes ssh, telnet and web, not '$kind'" >&2
      exit 2
      ;;
  esac
done
[ ${#kinds[@]} -gt 0 ] || exit 0
has_kind() { case " ${kinds[*]} " in *" $1 "*) return 0 ;; esac; return 1; }

host_namespace "the hosting benchmark" "$build" "${counts[@]}"
max=0
for n in "${counts[@]}"; do [ "$n" -gt "$max" ] && max=$n; done
# Each session comes from an address of its own (127.0.0.2, 127.0.0.3, ...:
# all of 127/8 is this host), as applicants do, so the per-source limits
# stay as enable sets them; only the deliveries an hour are lifted, for
# runs repeated within the hour.
telnet_options=()
if has_kind telnet; then
  telnet_port=$(free_port)
  telnet_options=(--telnet --telnet-port "$telnet_port")
fi
host_start "$build" "$max" --deliveries-per-hour 10000 "${telnet_options[@]}"
inetd_pid=
bench_stop() {
  [ -z "$inetd_pid" ] || kill "$inetd_pid" 2>/dev/null || true
  host_stop
}
trap bench_stop EXIT
if has_kind telnet; then
  # inetd in the foreground, as its service runs it, with enable's lines.
  /usr/sbin/inetd -i /etc/inetd.conf 2>"$scratch/inetd.log" &
  inetd_pid=$!
  for ((i = 0; i < 100; i++)); do (: </dev/tcp/127.0.0.1/"$telnet_port") 2>/dev/null && break; sleep 0.1; done
fi
source_address() { echo "127.0.$(($1 / 250)).$(($1 % 250 + 2))"; }
sessions_alive() { { pgrep -u apply -x appgen || true; } | wc -l; }
delay=0.12 # seconds a key: about 80 words a minute

# The reference: the same keys typed locally.
mkdir "$scratch/local"
tmux -S "$scratch/tmux-local" -f /dev/null new-session -d -x 80 -y 25 "cd $scratch/local && $prefix/bin/appgen; sleep 600"
type_application "$scratch/tmux-local" "load test" 0
tmux -S "$scratch/tmux-local" kill-server

# Between the telnet client and its pane: passes every byte on, noting the
# time of the entrance's first escape sequence (its character-set probe) in
# FILE.probe and that of the first byte after the probe (which ends with
# ESC [ K) in FILE.first. The client's own lines (Trying, Connected) come
# before both and are not counted. It writes to a terminal file of its own:
# the one it inherits is the client's, which the client makes non-blocking,
# and a write that finds the pane busy would fail and end the session.
cat >"$scratch/first-output" <<'FILTER'
exec >/dev/tty
LC_ALL=C
seen= # the probe's bytes so far
while IFS= read -r -d '' -n 1 c; do
  printf '%s' "$c"
  if [ -z "$seen" ]; then
    [ "$c" = $'\e' ] || continue
    date +%s.%N >"$1.probe"
  fi
  seen=$seen$c
  case $seen in *$'\e[K') break ;; esac
done
head -c 1
date +%s.%N >"$1.first"
exec cat
FILTER

ticks=$(getconf CLK_TCK)
apply_uid=$(id -u apply)
# The entrance's process, whose reaped children are the sessions: sshd or inetd.
entrance_pid() { if [ "$1" = ssh ]; then echo "$sshd_pid"; else echo "$inetd_pid"; fi; }
children_cpu() { awk '{ print $16 + $17 }' "/proc/$(entrance_pid "$1")/stat"; }
# PSS in KiB of the sessions' processes: the entrance's (sshd's for apply, or
# appgen-telnet), and the rest of apply's own.
session_pss() {
  local front=0 other=0 pid kib comm
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$pid" = "$sshd_pid" ] && continue
    if [ "$(stat -c %u "/proc/$pid" 2>/dev/null)" = "$apply_uid" ] ||
      tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q '^sshd: apply'; then
      kib=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
      comm=$(cat "/proc/$pid/comm" 2>/dev/null || echo gone)
      case $comm in
        sshd | appgen-telnet) front=$((front + ${kib:-0})) ;;
        *) other=$((other + ${kib:-0})) ;;
      esac
    fi
  done
  echo "$front $other"
}

# appgen's own CPU, the applicants' processes read from /proc once a second
# while they run: the last reading of each (its last second, at the closing
# screen, unseen). A check on the figure from the entrance's reaped children.
poll_appgen_cpu() {
  local stats
  while :; do
    stats=$(pgrep -u apply -x appgen | sed 's|.*|/proc/&/stat|') || true
    [ -z "$stats" ] || awk '{ print $1, $14 + $15 }' $stats 2>/dev/null || true
    sleep 1
  done
}
# The median and the largest of the differences B - A over the sessions of a
# round that have both times: "median MEDIAN s, max MAX s".
times_between() { # ROUND N A B
  local times count i s
  times=$(for ((i = 1; i <= $2; i++)); do
    s=$scratch/tmux-$1-$i
    [ -f "$s.$4" ] && [ -f "$s.$3" ] && echo "$(cat "$s.$4") - $(cat "$s.$3")" | bc
  done | sort -n)
  count=$(grep -c . <<<"$times" || true)
  [ "$count" -gt 0 ] || { echo "none"; return; }
  echo "median $(sed -n "$(((count + 1) / 2))p" <<<"$times") s, max $(tail -n 1 <<<"$times") s"
}

# One round: N sessions of Kind alive at once, all typing.
bench_round() { # KIND N
  local kind=$1 n=$2 round=$1-$2 front=sshd
  [ "$kind" = ssh ] || front=appgen-telnet
  rm -f "$inbox"/*
  cpu_before=$(children_cpu "$kind")
  poll_appgen_cpu >"$scratch/appgen-cpu-$round" &
  poller=$!
  started=$(date +%s.%N)
  typists=()
  for ((i = 1; i <= n; i++)); do
    s=$scratch/tmux-$round-$i
    # The first byte passes through a pipe that notes its time (and goes on
    # to the pane through a terminal file of its own, as the filter's does).
    if [ "$kind" = ssh ]; then
      client="ssh ${ssh_options[*]} -b $(source_address "$i") -t apply@127.0.0.1 |
        { head -c 1; date +%s.%N > $s.first; cat; } >/dev/tty"
    else
      client="telnet -b $(source_address "$i") 127.0.0.1 $telnet_port | bash $scratch/first-output $s"
    fi
    tmux -S "$s" -f /dev/null new-session -d -x 80 -y 25 "date +%s.%N > $s.connect; $client; sleep 600"
    # At its menu, it waits for the others before typing.
    (wait_for "$s" "apply as musician" 300 && touch "$s.menu" &&
      while [ ! -e "$scratch/go-$round" ]; do sleep 1; done &&
      type_application "$s" "load test" "$delay" && wait_for "$s" "Your application has arrived" 120 &&
      touch "$s.done") >"$s.log" 2>&1 &
    typists+=($!)
    sleep 0.3 # arrivals spread out
  done
  # Memory once every session is at its menu (or has failed to get there),
  # over the sessions alive then.
  for ((i = 0; i < 600; i++)); do
    at_menu=$(find "$scratch" -maxdepth 1 -name "tmux-$round-*.menu" | wc -l)
    [ "$at_menu" -ge "$n" ] && break
    failed=$(for t in "${typists[@]}"; do kill -0 "$t" 2>/dev/null || echo x; done | wc -l)
    [ $((at_menu + failed)) -ge "$n" ] && break
    sleep 1
  done
  alive=$(sessions_alive)
  read -r pss_front pss_other <<<"$(session_pss)"
  load_menu=$(cut -d' ' -f1 /proc/loadavg)
  touch "$scratch/go-$round"
  # The load while they type: the highest one-minute figure.
  load_max=$load_menu
  while [ "$(for t in "${typists[@]}"; do kill -0 "$t" 2>/dev/null && echo x; done | wc -l)" -gt 0 ]; do
    l=$(cut -d' ' -f1 /proc/loadavg)
    [ "$(echo "$l > $load_max" | bc)" = 1 ] && load_max=$l
    sleep 5
  done
  wait "${typists[@]}" || true
  kill "$poller" 2>/dev/null || true
  wait "$poller" 2>/dev/null || true
  appgen_cpu=$(awk -v n="$n" -v ticks="$ticks" '{ last[$1] = $2 }
    END { for (p in last) sum += last[p]; printf "%.3f", sum / ticks / n }' "$scratch/appgen-cpu-$round")
  elapsed=$(echo "$(date +%s.%N) - $started" | bc)
  for ((i = 1; i <= n; i++)); do tmux -S "$scratch/tmux-$round-$i" kill-server 2>/dev/null || true; done
  sleep 2
  done_count=$(find "$scratch" -maxdepth 1 -name "tmux-$round-*.done" | wc -l)
  # What stopped the first session that did not finish, if one did not.
  for ((i = 1; i <= n; i++)); do
    [ -e "$scratch/tmux-$round-$i.done" ] && continue
    echo "$kind session $i of $n did not finish: $(tail -n 30 "$scratch/tmux-$round-$i.log" | grep -v '^ *$' | tail -n 8)"
    break
  done
  # The sessions' own word on what failed (the log goes with the host).
  grep -E 'appgen-session: session .*(failed|ended: (unfinished|hang-up|refused))' "$syslog" |
    tail -n 5 || true
  : >"$syslog"
  exact=0
  for f in "$inbox"/*.app; do cmp -s "$f" "$scratch/local/xx-halv.app" && exact=$((exact + 1)); done
  cpu=$(echo "scale=3; ($(children_cpu "$kind") - $cpu_before) / $ticks / $n" | bc)
  probe=
  [ "$kind" = ssh ] || probe=" (to the entrance's probe: $(times_between "$round" "$n" connect probe))"
  echo "$kind N=$n: $done_count of $n finished, $(host_app_count) in the inbox, $exact exact;" \
    "$alive alive at once; memory a session $(((pss_front + pss_other) / ${alive/#0/1})) KiB PSS ($front $((pss_front / ${alive/#0/1})), appgen and its wrapper $((pss_other / ${alive/#0/1})));" \
    "CPU an application ${cpu} s (appgen alone, read while it ran: ${appgen_cpu} s);" \
    "connect to first output: $(times_between "$round" "$n" connect first)$probe;" \
    "load average $load_menu at the menus, at most $load_max typing; all done in ${elapsed} s"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for kind in "${kinds[@]}"; do
  for n in "${counts[@]}"; do bench_round "$kind" "$n"; done
done
