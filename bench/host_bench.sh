#!/usr/bin/env bash
# Load benchmark of appgen-host: N concurrent `ssh apply@127.0.0.1` sessions,
# each typing a whole application at typing speed, on the throwaway host of
# the end-to-end test (as root). The sessions start 0.3 s apart and wait at
# their menus until all N are there, then all type at once. For each N:
# every inbox file compared with the same answers typed locally, memory per
# session (PSS of sshd's and the sessions' processes while all N are alive
# at their menus, over the sessions alive), CPU per application (sshd's
# children, reaped; and appgen's own, read from /proc while it runs), the
# time from connect to the first output (ssh's first byte; the program's
# first frame follows it within milliseconds) and the load average.
#
#   bench/host_bench.sh BUILD_DIR [N...]     (default N: 10 25 50)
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

host_namespace "the hosting benchmark" "$build" "${counts[@]}"
max=0
for n in "${counts[@]}"; do [ "$n" -gt "$max" ] && max=$n; done
# Every session comes from 127.0.0.1: the per-source limits are lifted.
# Each session comes from an address of its own (127.0.0.2, 127.0.0.3, ...:
# all of 127/8 is this host), as applicants do, so the per-source limits
# stay as enable sets them; only the deliveries an hour are lifted, for
# runs repeated within the hour.
host_start "$build" "$max" --deliveries-per-hour 10000
source_address() { echo "127.0.$(($1 / 250)).$(($1 % 250 + 2))"; }
sessions_alive() { { pgrep -u apply -x appgen || true; } | wc -l; }
delay=0.12 # seconds a key: about 80 words a minute

# The reference: the same keys typed locally.
mkdir "$scratch/local"
tmux -S "$scratch/tmux-local" -f /dev/null new-session -d -x 80 -y 25 "cd $scratch/local && $prefix/bin/appgen; sleep 600"
type_application "$scratch/tmux-local" "load test" 0
tmux -S "$scratch/tmux-local" kill-server

ticks=$(getconf CLK_TCK)
children_cpu() { awk '{ print $16 + $17 }' "/proc/$sshd_pid/stat"; }
apply_uid=$(id -u apply)
# PSS in KiB of the sessions' processes: sshd's for apply, and apply's own.
session_pss() {
  local sshd=0 other=0 pid kib comm
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$pid" = "$sshd_pid" ] && continue
    if [ "$(stat -c %u "/proc/$pid" 2>/dev/null)" = "$apply_uid" ] ||
      tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q '^sshd: apply'; then
      kib=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
      comm=$(cat "/proc/$pid/comm" 2>/dev/null || echo gone)
      if [ "$comm" = sshd ]; then sshd=$((sshd + ${kib:-0})); else other=$((other + ${kib:-0})); fi
    fi
  done
  echo "$sshd $other"
}

# appgen's own CPU, the applicants' processes read from /proc once a second
# while they run: the last reading of each (its last second, at the closing
# screen, unseen). A check on the figure from sshd's reaped children.
poll_appgen_cpu() {
  local stats
  while :; do
    stats=$(pgrep -u apply -x appgen | sed 's|.*|/proc/&/stat|') || true
    [ -z "$stats" ] || awk '{ print $1, $14 + $15 }' $stats 2>/dev/null || true
    sleep 1
  done
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for n in "${counts[@]}"; do
  rm -f "$inbox"/*
  cpu_before=$(children_cpu)
  poll_appgen_cpu >"$scratch/appgen-cpu-$n" &
  poller=$!
  started=$(date +%s.%N)
  typists=()
  for ((i = 1; i <= n; i++)); do
    s=$scratch/tmux-$n-$i
    # The first byte passes through a pipe that notes its time.
    tmux -S "$s" -f /dev/null new-session -d -x 80 -y 25 \
      "date +%s.%N > $s.connect; ssh ${ssh_options[*]} -b $(source_address "$i") -t apply@127.0.0.1 |
        { head -c 1; date +%s.%N > $s.first; cat; }; sleep 600"
    # At its menu, it waits for the others before typing.
    (wait_for "$s" "apply as musician" 300 && touch "$s.menu" &&
      while [ ! -e "$scratch/go-$n" ]; do sleep 1; done &&
      type_application "$s" "load test" "$delay" && wait_for "$s" "Your application has arrived" 120 &&
      touch "$s.done") >"$s.log" 2>&1 &
    typists+=($!)
    sleep 0.3 # arrivals spread out
  done
  # Memory once every session is at its menu (or has failed to get there),
  # over the sessions alive then.
  for ((i = 0; i < 600; i++)); do
    at_menu=$(find "$scratch" -maxdepth 1 -name "tmux-$n-*.menu" | wc -l)
    [ "$at_menu" -ge "$n" ] && break
    failed=$(for t in "${typists[@]}"; do kill -0 "$t" 2>/dev/null || echo x; done | wc -l)
    [ $((at_menu + failed)) -ge "$n" ] && break
    sleep 1
  done
  alive=$(sessions_alive)
  read -r pss_sshd pss_other <<<"$(session_pss)"
  load_menu=$(cut -d' ' -f1 /proc/loadavg)
  touch "$scratch/go-$n"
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
    END { for (p in last) sum += last[p]; printf "%.3f", sum / ticks / n }' "$scratch/appgen-cpu-$n")
  elapsed=$(echo "$(date +%s.%N) - $started" | bc)
  for ((i = 1; i <= n; i++)); do tmux -S "$scratch/tmux-$n-$i" kill-server 2>/dev/null || true; done
  sleep 2
  done_count=$(find "$scratch" -maxdepth 1 -name "tmux-$n-*.done" | wc -l)
  # What stopped the first session that did not finish, if one did not.
  for ((i = 1; i <= n; i++)); do
    [ -e "$scratch/tmux-$n-$i.done" ] && continue
    echo "session $i of $n did not finish: $(tail -n 30 "$scratch/tmux-$n-$i.log" | grep -v '^ *$' | tail -n 8)"
    break
  done
  exact=0
  for f in "$inbox"/*.app; do cmp -s "$f" "$scratch/local/xx-halv.app" && exact=$((exact + 1)); done
  cpu=$(echo "scale=3; ($(children_cpu) - $cpu_before) / $ticks / $n" | bc)
  firsts=$(for ((i = 1; i <= n; i++)); do
    s=$scratch/tmux-$n-$i
    [ -f "$s.first" ] && echo "$(cat "$s.first") - $(cat "$s.connect")" | bc
  done | sort -n)
  echo "N=$n: $done_count of $n finished, $(host_app_count) in the inbox, $exact exact;" \
    "$alive alive at once; memory a session $(((pss_sshd + pss_other) / ${alive/#0/1})) KiB PSS (sshd $((pss_sshd / ${alive/#0/1})), appgen and its wrapper $((pss_other / ${alive/#0/1})));" \
    "CPU an application ${cpu} s (appgen alone, read while it ran: ${appgen_cpu} s); connect to first output: median $(sed -n "$(((n + 1) / 2))p" <<<"$firsts") s," \
    "max $(tail -n 1 <<<"$firsts") s; load average $load_menu at the menus, at most $load_max typing; all done in ${elapsed} s"
done
