#!/usr/bin/env bash
# appgen-host enable --web end to end: the package's files installed and
# Debian's nginx and fcgiwrap started by appgen-host itself, inside a private
# mount namespace whose /etc, /usr, /var, /run and /dev are throwaway
# overlays (throwaway_host.sh), on a free port of 127.0.0.1. Then, with curl
# as the page sends:
#   - the page, its Content-Security-Policy and appgen-send.json are served;
#   - whole applications typed into the real program arrive byte for byte,
#     with their records, and appgen --answers reads them; the same file
#     again, and twice at once, makes one file and gives the first receipt;
#   - a table of refusals (an altered file, 64 KiB + 1, the wrong type, GET
#     and PUT, past nginx's rate and past the hourly count, the disk reserve
#     reached), each with its status and words and the inbox unchanged, and
#     logged with the address, never the file's bytes;
#   - the receiver stopped: the page's 503 in JSON; started again: taken;
#   - Chromium and Firefox type whole applications into the served page and
#     send them: each arrives byte for byte, the receipt shown and kept after
#     a reload; a reload during a send, committed text ("Renée Åsa" as
#     "Renee Asa") and the receiver stopped, then started (tests/web/
#     served_host.sh);
#   - the ssh service turned off leaves the web one delivering; disable --web
#     then stops nginx and the receiver and leaves the inbox to the group.
#
#   web_host_test.sh BUILD_DIR      (as root; otherwise reported skipped)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: web_host_test.sh BUILD_DIR}" && pwd)

# shellcheck source=throwaway_host.sh
. "$here/throwaway_host.sh"
# shellcheck source=web_host.sh
. "$here/web_host.sh"
# shellcheck source=drive_form.sh
. "$here/drive_form.sh"
[ -x "$build/appgen-receive" ] || skip "this build has no web receiver (nettle-dev is not installed)"
web_tools_present "the web hosting test"
host_namespace "the web hosting test" "$@"
web_host_start "$build"
host=$prefix/sbin/appgen-host

inbox_listing() { ls -l --time-style=+%s "$inbox"; }
# Whether a process of group Pgid runs (one ended and not yet reaped by the
# machine's init does not).
running() { # PGID
  ps -eo pgid=,stat= | awk -v group="$1" '$1 == group && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}
json_field() { # FILE NAME: a string field of a flat or receipt JSON answer
  sed -n "s/.*\"$2\":\"\([^\"]*\)\".*/\1/p" "$1"
}
# A POST from one of the loopback addresses (nginx and the receiver count
# each apart): the status, and the answer in Out (default $scratch/answer),
# its headers in Out.headers.
post_from() { # ADDRESS FILE [OUT [CURL OPTION...]]
  local from=$1 file=$2 out=${3:-$scratch/answer}
  shift 2
  [ $# -eq 0 ] || shift
  curl -sS --interface "$from" -D "$out.headers" -o "$out" -w '%{http_code}' \
    -H 'Content-Type: application/octet-stream' --data-binary "@$file" "$@" "${web_url}apply"
}

# Applications typed into the real program (the intro skipped, each fade
# shown at its end), six at once.
for n in 1 2 3 4 5 6; do
  mkdir -p "$scratch/app$n"
  tmux -S "$scratch/tmux-app$n" -f /dev/null new-session -d -x 80 -y 25 \
    "cd $scratch/app$n && $prefix/bin/appgen --skip-intro --reduced-motion; sleep 600"
done
typing=()
for n in 1 2 3 4 5 6; do
  type_application "$scratch/tmux-app$n" "web applicant $n" 0 &
  typing+=($!)
done
for pid in "${typing[@]}"; do wait "$pid"; done
for n in 1 2 3 4 5 6; do
  tmux -S "$scratch/tmux-app$n" kill-server
  cp "$scratch/app$n/xx-halv.app" "$scratch/$n.app"
done

# The page and what it finds beside it.
curl -sS -D "$scratch/page.headers" -o "$scratch/page" "$web_url"
check "the page is served at /" cmp "$scratch/page" "$prefix/share/appgen/web/appgen.html"
check "with its Content-Security-Policy, connect-src 'self' added, and nosniff" \
  bash -c "grep -qix \"content-security-policy: default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; img-src data:; connect-src 'self'.\" '$scratch/page.headers' &&
    grep -qix 'x-content-type-options: nosniff.' '$scratch/page.headers'"
check "appgen-send.json beside it names apply, as JSON" \
  bash -c "[ \"\$(curl -sS -D '$scratch/send.headers' '${web_url}appgen-send.json')\" = '{\"apply\":\"apply\"}' ] &&
    grep -qix 'content-type: application/json.' '$scratch/send.headers'"

# A whole application arrives, byte for byte, with its record.
mark=$(wc -l <"$syslog")
status=$(post_from 127.0.0.1 "$scratch/1.app" "$scratch/answer" -A 'appgen-test/1.0')
name=$(json_field "$scratch/answer" name)
check "the first post is taken: 201 and the receipt" \
  bash -c "[ '$status' = 201 ] && grep -q '\"message\":\"Your application is in the group' '$scratch/answer' &&
    grep -qix 'content-type: application/json; charset=utf-8.' '$scratch/answer.headers'"
check "the receipt's hash is the file's SHA-256" \
  [ "$(json_field "$scratch/answer" sha256)" = "$(sha256sum <"$scratch/1.app" | cut -d' ' -f1)" ]
check "named as the ssh deliveries are: the UTC time and the handle" \
  bash -c "[[ '$name' =~ ^[0-9]{8}T[0-9]{6}Z-web_applicant_1$ ]]"
check "byte for byte the file typed" cmp "$inbox/$name.app" "$scratch/1.app"
check "the inbox's user owns it, the group reads it" \
  [ "$(stat -c %U:%G:%a "$inbox/$name.app")" = appgen-inbox:appgen:440 ]
check "its record: time, address, via web, the user agent, the hash" \
  bash -c "grep -qx 'received: $(json_field "$scratch/answer" time)' '$inbox/$name.record' &&
    grep -qx 'client: 127.0.0.1' '$inbox/$name.record' && grep -qx 'via: web' '$inbox/$name.record' &&
    grep -qx 'user-agent: appgen-test/1.0' '$inbox/$name.record' &&
    grep -qx 'sha256: $(json_field "$scratch/answer" sha256)' '$inbox/$name.record'"
check "appgen --answers reads it" bash -c "$prefix/bin/appgen --answers '$inbox/$name.app' | grep -q 'web applicant 1'"
check "the receiver logged it, with the address" \
  bash -c "tail -n +$((mark + 1)) '$syslog' | grep -q 'appgen-receive\[[0-9]*\]: received 127.0.0.1: $name.app'"
cp "$scratch/answer" "$scratch/first-receipt"

# The same file again: the first receipt, no second file.
before=$(inbox_listing)
status=$(post_from 127.0.0.2 "$scratch/1.app")
check "the same bytes again: 200 with the first receipt" \
  bash -c "[ '$status' = 200 ] && [ \"\$(sed 's/,\"message\".*//' '$scratch/answer')\" = \"\$(sed 's/,\"message\".*//' '$scratch/first-receipt')\" ]"
check "and no second file" [ "$(inbox_listing)" = "$before" ]

# The same new file twice at once: one file, one 201 and one 200.
post_from 127.0.0.3 "$scratch/2.app" "$scratch/race1" >"$scratch/race1.status" &
racers=$!
post_from 127.0.0.4 "$scratch/2.app" "$scratch/race2" >"$scratch/race2.status" &
wait "$racers" $!
check "two at once: one 201, one 200, the same receipt" \
  bash -c "[ \"\$(cat '$scratch/race1.status') \$(cat '$scratch/race2.status')\" != \"\$(cat '$scratch/race2.status') \$(cat '$scratch/race1.status')\" ] &&
    case \"\$(cat '$scratch/race1.status')\$(cat '$scratch/race2.status')\" in 200201 | 201200) ;; *) false ;; esac &&
    [ \"\$(sed 's/,\"message\".*//' '$scratch/race1')\" = \"\$(sed 's/,\"message\".*//' '$scratch/race2')\" ] ||
    { cat '$scratch/race1.status' '$scratch/race1' '$scratch/race2.status' '$scratch/race2'; false; }"
check "and one file" [ "$(find "$inbox" -name '*-web_applicant_2.app' | wc -l)" -eq 1 ]

# The page in Chromium and Firefox: whole applications typed and sent, the
# receiver stopped and started again under one of them.
# shellcheck source=../web/served_host.sh
. "$here/../web/served_host.sh"
served_page_checks "$build"

# Refusals, each from an address of its own: the status, the code, the
# words, a header where it has one; the inbox unchanged.
cp "$scratch/3.app" "$scratch/altered.app"
printf 'X' | dd of="$scratch/altered.app" bs=1 seek=200 conv=notrunc status=none
head -c $((64 * 1024 + 1)) /dev/zero | tr '\0' 'a' >"$scratch/large"
refusal() { # DESCRIPTION ADDRESS STATUS CODE HEADER CURL-ARGUMENTS...
  local status before
  before=$(inbox_listing)
  status=$(curl -sS --interface "$2" -D "$scratch/headers" -o "$scratch/answer" -w '%{http_code}' \
    "${@:6}" "${web_url}apply")
  check "$1: $3 $4" bash -c "[ '$status' = '$3' ] && grep -q '^{\"error\":\"$4\",\"message\":\"[A-Z][^\"]*\.\"' '$scratch/answer' &&
    grep -qix 'content-type: application/json.*' '$scratch/headers' ||
    { echo \"  the answer: $status \$(cat '$scratch/answer')\"; false; }"
  [ -z "$5" ] || check "$1: $5" grep -qix "$5.*" "$scratch/headers"
  check "$1: the inbox unchanged" [ "$(inbox_listing)" = "$before" ]
}
octet=(-H 'Content-Type: application/octet-stream')
mark=$(wc -l <"$syslog")
refusal "an altered file" 127.0.0.11 422 not-an-application '' "${octet[@]}" --data-binary "@$scratch/altered.app"
check "an altered file: the reader's reason and place" \
  grep -q '"reason":"[^"]*","place":"line [0-9]*, column [0-9]*' "$scratch/answer"
check "an altered file: logged with the address and the reason" \
  bash -c "tail -n +$((mark + 1)) '$syslog' | grep -q 'appgen-receive\[[0-9]*\]: refused 127.0.0.11: 422 not-an-application: '"
check "the log holds none of the file's words" bash -c "! grep -q 'I write tunes' '$syslog'"
refusal "64 KiB + 1" 127.0.0.12 413 too-large '' "${octet[@]}" --data-binary "@$scratch/large"
refusal "the wrong type" 127.0.0.13 415 type '' -H 'Content-Type: text/plain' --data-binary "@$scratch/3.app"
refusal "GET" 127.0.0.14 405 method 'allow: POST' -G
refusal "PUT" 127.0.0.15 405 method 'allow: POST' -X PUT "${octet[@]}" --data-binary "@$scratch/3.app"

# nginx's rate: twenty requests at once from one address (twice the ten new
# applications an hour), then one a minute; the twenty-first is refused by
# nginx alone (the receiver logs nothing of it).
for ((i = 0; i < 20; i++)); do post_from 127.0.0.20 "$scratch/1.app" >/dev/null; done
mark=$(wc -l <"$syslog")
refusal "past nginx's rate" 127.0.0.20 429 too-many 'retry-after: 60' "${octet[@]}" --data-binary "@$scratch/1.app"
check "past nginx's rate: the receiver never ran" \
  bash -c "! tail -n +$((mark + 1)) '$syslog' | grep -q appgen-receive"

# The receiver's count: two new applications an hour an address, set by
# enable --web again; the same bytes again are not counted.
"$host" enable --web --address 127.0.0.1 --listen "127.0.0.1:$web_port" --per-hour 2 >/dev/null
check "enable --web again: status names the new rate" bash -c "'$host' status | grep -q '^web limits: 2 new applications an hour'"
check "a new address: its first new application" [ "$(post_from 127.0.0.30 "$scratch/3.app")" = 201 ]
check "and the same bytes again" [ "$(post_from 127.0.0.30 "$scratch/3.app")" = 200 ]
disk_reserve() { sed -i "s/^min_free_mib=.*/min_free_mib=$1/" "$web_conf"; }
disk_reserve 999999999
refusal "the disk reserve reached" 127.0.0.31 503 unavailable '' "${octet[@]}" --data-binary "@$scratch/4.app"
disk_reserve 100
check "with room again, its second new application" [ "$(post_from 127.0.0.30 "$scratch/4.app")" = 201 ]
refusal "past the hourly count" 127.0.0.30 429 too-many 'retry-after: 3[0-9][0-9][0-9]' \
  "${octet[@]}" --data-binary "@$scratch/5.app"

# The receiver stopped: nginx answers for it, in JSON; started again by
# enable --web, the same file is taken.
receiver=$(ps -o pgid= -p "$(cat /run/appgen-web.fcgiwrap.pid)" | tr -d ' ')
kill -TERM -- "-$receiver"
for ((i = 0; i < 50; i++)); do running "$receiver" || break; sleep 0.1; done
check "status: the receiver not running" bash -c "'$host' status | grep -qx 'receiver: not running'"
refusal "the receiver stopped" 127.0.0.40 503 unavailable 'retry-after: 60' "${octet[@]}" --data-binary "@$scratch/5.app"
"$host" enable --web --address 127.0.0.1 --listen "127.0.0.1:$web_port" >/dev/null
check "started again: the file is taken" [ "$(post_from 127.0.0.40 "$scratch/5.app")" = 201 ]
check "five applications in the inbox (and the page's), each with its record" \
  bash -c "[ $(host_app_count) -eq $((5 + served_apps)) ] &&
    [ \$(find '$inbox' -name '*.record' | wc -l) -eq $((5 + served_apps)) ]"
check "nothing left in the spool" [ -z "$(find /var/lib/appgen/web/spool -mindepth 1)" ]

# enable checks its options before it changes anything.
site_before=$(cat /etc/nginx/conf.d/appgen-web.conf)
for bad in "--listen 80;x" "--listen 99999" "--listen [::1]" "--per-hour 0" "--address a;b" \
  "--tls relative" "--tls /nonexistent" "--sessions 5"; do
  check "enable --web $bad is refused" bash -c '! "$0" enable --web "$1" "$2" 2>/dev/null' "$host" "${bad% *}" "${bad#* }"
done
check "and the site is as it was" [ "$(cat /etc/nginx/conf.d/appgen-web.conf)" = "$site_before" ]

# The ssh service turned off: the web one still delivers as the inbox's user.
"$host" disable >/dev/null
check "ssh off, the web still takes a new application" [ "$(post_from 127.0.0.50 "$scratch/6.app")" = 201 ]
check "status: ssh off, web on" bash -c "'$host' status | grep -qx 'appgen-host: off' && '$host' status | grep -q '^web: on'"

# disable --web: nginx (which enable started) and the receiver stop; the
# applications stay, the group's alone now.
receiver=$(ps -o pgid= -p "$(cat /run/appgen-web.fcgiwrap.pid)" | tr -d ' ')
nginx=$(ps -o pgid= -p "$(cat /run/nginx.pid)" | tr -d ' ')
"$host" disable --web >/dev/null
gone() { # PGID: within 5 s no process of that group runs
  local i
  for ((i = 0; i < 50; i++)); do
    running "$1" || return 0
    sleep 0.1
  done
  return 1
}
check "disable --web: nothing listens on the port" bash -c "! (: </dev/tcp/127.0.0.1/$web_port) 2>/dev/null"
check "no nginx or fcgiwrap of it left" bash -c "$(declare -f running gone); gone $receiver && gone $nginx"
check "status says web off" bash -c "'$host' status | grep -qx 'web: off'"
check "the applications stay, the group's" \
  bash -c "[ $(host_app_count) -eq $((6 + served_apps)) ] && [ \"\$(stat -c %U:%G:%a '$inbox')\" = root:appgen:750 ]"
check "the inbox's user is gone" bash -c "! getent passwd appgen-inbox >/dev/null"

echo "$failures failed"
[ "$failures" -eq 0 ]
