#!/usr/bin/env bash
# Load benchmark of appgen-host enable --web, on the throwaway host of its
# end-to-end test (as root): nginx and fcgiwrap on a free port of 127.0.0.1,
# and one curl sending, CONCURRENCY requests at a time:
#   - accepted: COUNT different applications (one typed into the real
#     program, its handle numbered), each a new file in the inbox, checked
#     byte for byte afterwards;
#   - refused at the rate: COUNT posts from one address past nginx's limit,
#     which must write nothing and start no receiver (nginx alone);
#   - one post's time, sent alone (median and slowest of 50), and the
#     receiver's peak memory (its maximum resident set, run as fcgiwrap runs
#     it), with fcgiwrap's and nginx's memory at rest (PSS).
#
#   bench/web_host_bench.sh BUILD_DIR [COUNT [CONCURRENCY]]   (default 2000 8)
set -euo pipefail
here=$(cd "$(dirname "$0")/../tests/host" && pwd)
build=$(cd "${1:?usage: web_host_bench.sh BUILD_DIR [COUNT [CONCURRENCY]]}" && pwd)
count=${2:-2000}
concurrency=${3:-8}
. "$here/throwaway_host.sh"
. "$here/web_host.sh"
. "$here/drive_form.sh"
web_tools_present "the web hosting benchmark"
host_namespace "the web hosting benchmark" "$build" "$count" "$concurrency"
# Every post comes from 127.0.0.1: its count an hour is lifted.
web_host_start "$build" --per-hour 100000 >/dev/null

# The application: typed once, then numbered in its handle (same length, so
# every copy is one the program could have written).
mkdir "$scratch/local" "$scratch/apps"
tmux -S "$scratch/tmux-local" -f /dev/null new-session -d -x 80 -y 25 \
  "cd $scratch/local && $prefix/bin/appgen --skip-intro; sleep 600"
type_application "$scratch/tmux-local" "bench 000000" 0
tmux -S "$scratch/tmux-local" kill-server
for ((i = 0; i < count + 50; i++)); do
  number=$(printf '%06d' "$i")
  sed "s/bench 000000/bench $number/" "$scratch/local/xx-halv.app" >"$scratch/apps/$i.app"
done

# One curl for all the posts of a round: CONCURRENCY at a time.
posts() { # FIRST COUNT ADDRESS: a curl config posting apps FIRST.. from Address
  local i
  echo "parallel"
  echo "parallel-max = $concurrency"
  echo "silent"
  echo "no-progress-meter"
  echo "interface = $3"
  for ((i = $1; i < $1 + $2; i++)); do
    [ "$i" = "$1" ] || echo "next"
    echo "url = \"${web_url}apply\""
    echo "header = \"Content-Type: application/octet-stream\""
    echo "data-binary = \"@$scratch/apps/$i.app\""
    echo "output = /dev/null"
    echo "write-out = \"%{http_code}\\n\""
  done
}
round() { # NAME FIRST COUNT ADDRESS: runs it, prints the statuses' tally and the rate
  local started elapsed
  posts "$2" "$3" "$4" >"$scratch/$1.curl"
  started=$(date +%s.%N)
  curl -K "$scratch/$1.curl" >"$scratch/$1.statuses"
  elapsed=$(echo "$(date +%s.%N) - $started" | bc)
  echo "$1: $3 posts in ${elapsed} s, $(echo "scale=0; $3 / $elapsed" | bc) a second;" \
    "statuses: $(sort "$scratch/$1.statuses" | uniq -c | awk '{ printf "%s %s, ", $1, $2 }')"
}

# CPU ticks of a pid file's process group: its processes' own and their
# reaped children's (fcgiwrap's workers reap the receivers they start).
group_cpu() { # PID_FILE
  local group
  group=$(ps -o pgid= -p "$(cat "$1")" | tr -d ' ')
  for pid in $(ps -eo pid=,pgid= | awk -v group="$group" '$2 == group { print $1 }'); do
    cat "/proc/$pid/stat" 2>/dev/null
  done | sed 's/.*) //' | awk '{ sum += $12 + $13 + $14 + $15 } END { print sum + 0 }'
}
ticks=$(getconf CLK_TCK)

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
receiver_before=$(group_cpu /run/appgen-web.fcgiwrap.pid)
nginx_before=$(group_cpu /run/nginx.pid)
round accepted 0 "$count" 127.0.0.1
receiver_ms=$(echo "scale=2; ($(group_cpu /run/appgen-web.fcgiwrap.pid) - $receiver_before) * 1000 / $ticks / $count" | bc)
nginx_ms=$(echo "scale=2; ($(group_cpu /run/nginx.pid) - $nginx_before) * 1000 / $ticks / $count" | bc)
echo "accepted: CPU a post ${receiver_ms} ms in fcgiwrap and the receiver, ${nginx_ms} ms in nginx:" \
  "$(echo "scale=0; $(nproc) * 1000 / ($receiver_ms + $nginx_ms)" | bc) a second on $(nproc) idle cores"
exact=0
for f in "$inbox"/*.app; do
  handle=$(grep -ao 'bench [0-9]\{6\}' "$f" | head -n 1)
  cmp -s "$f" "$scratch/apps/$((10#${handle#bench })).app" && exact=$((exact + 1))
done
echo "accepted: $(host_app_count) in the inbox, $exact byte for byte"

# Past the rate: one address, nginx's count for ten an hour (twenty at once).
"$prefix/sbin/appgen-host" enable --web --address 127.0.0.1 --listen "127.0.0.1:$web_port" >/dev/null
files_before=$(find /var/lib/appgen -type f | wc -l)
log_before=$(grep -c appgen-receive "$syslog" || true)
# The few that nginx lets through at once reach the receiver (files it has
# taken already); the rest must cost nginx alone.
receiver_before=$(group_cpu /run/appgen-web.fcgiwrap.pid)
nginx_before=$(group_cpu /run/nginx.pid)
round refused 0 "$count" 127.0.0.2
echo "refused: CPU $(echo "scale=3; ($(group_cpu /run/nginx.pid) - $nginx_before) * 1000 / $ticks / $count" | bc) ms a post in nginx," \
  "$(echo "scale=1; ($(group_cpu /run/appgen-web.fcgiwrap.pid) - $receiver_before) * 1000 / $ticks" | bc) ms in all in the receiver"
echo "refused: $(($(grep -c appgen-receive "$syslog") - log_before)) receiver runs (the few nginx let through at once, files taken already)," \
  "$(($(find /var/lib/appgen -type f | wc -l) - files_before)) files written"

# One post alone, fifty times.
for ((i = count; i < count + 50; i++)); do
  curl -sS --interface "127.0.0.$((3 + i - count))" -o /dev/null -w '%{time_total}\n' \
    -H 'Content-Type: application/octet-stream' --data-binary "@$scratch/apps/$i.app" "${web_url}apply"
done | sort -n >"$scratch/times"
echo "a post alone: median $(sed -n 25p "$scratch/times") s, slowest $(tail -n 1 "$scratch/times") s"

# The receiver's peak memory: a request as fcgiwrap hands it on, run alone
# (an application already received, then a new one).
peak() { # FILE
  env -i REQUEST_METHOD=POST CONTENT_TYPE=application/octet-stream REMOTE_ADDR=127.0.0.99 \
    CONTENT_LENGTH="$(wc -c <"$1")" setpriv --reuid appgen-inbox --regid appgen --clear-groups \
    /usr/bin/time -f %M "$prefix/libexec/appgen/appgen-receive" <"$1" 2>&1 >/dev/null | tail -n 1
}
cp "$scratch/local/xx-halv.app" "$scratch/new.app"
sed -i 's/bench 000000/bench 999999/' "$scratch/new.app"
pss() { # PID_FILE: the PSS in KiB of the processes of its process's group
  local total=0 pid kib group
  group=$(ps -o pgid= -p "$(cat "$1")" | tr -d ' ')
  for pid in $(ps -eo pid=,pgid= | awk -v group="$group" '$2 == group { print $1 }'); do
    kib=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}
echo "memory: the receiver's peak $(peak "$scratch/new.app") KiB (a new file), $(peak "$scratch/new.app") KiB" \
  "(the same again); at rest fcgiwrap $(pss /run/appgen-web.fcgiwrap.pid) KiB PSS, nginx $(pss /run/nginx.pid) KiB PSS"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
