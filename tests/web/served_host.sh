# The page in real browsers against the group's receiver on the throwaway
# host: sourced by tests/host/web_host_test.sh after enable --web, whose
# check, json_field, host, inbox, prefix, scratch, web_url and web_port it
# uses. Chromium and Firefox type whole applications into the served page
# and send them (served_test.js); each arrives in the inbox byte for byte
# under the receipt's name, with its record, and appgen --answers reads it
# (the first three side by side, their pages reducing motion):
#   - the musician in Chromium;
#   - the artist whose handle and full name an input method committed
#     ("Renée Åsa"), in Chromium: "Renee Asa" in the file;
#   - the coder in Firefox, the page reloaded during its send: one file;
#   - the other role in Chromium with the receiver stopped: "not sent" in
#     words, then sent once enable --web has started it again.
#
#   served_page_checks BUILD_DIR
# Sets served_apps to the number of applications it sent (0 where the
# browser tests' tools are missing: it says so and checks nothing).

# The host test's own variables and functions, set before it sources this.
# shellcheck disable=SC2154,SC2034
served_page_checks() {
  local build=$1 source missing="" need
  source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  for need in "$build/web/appgen.html" "$build/appgen_web_fixtures" \
    "$source/tests/web/node_modules/playwright-core" /usr/bin/chromium /usr/bin/firefox-esr; do
    [ -e "$need" ] || missing="$missing $need"
  done
  command -v node >/dev/null || missing="$missing node"
  served_apps=0
  if [ -n "$missing" ]; then
    echo "skipped: the page in browsers, for want of:$missing"
    return 0
  fi
  # The page the browser tests are built from, as the host serves it.
  cp "$build/web/appgen.html" "$prefix/share/appgen/web/appgen.html"
  served_apps=4

  served_run() { # NAME BROWSER ROLE [OPTION...]: the receipt's name on stdout
    local work=$scratch/served-$1
    mkdir -p "$work"
    if ! node "$source/tests/web/served_test.js" --url "$web_url" --browser "$2" --role "$3" "${@:4}" \
      --page "$build/web/appgen.html" --fixtures "$build/appgen_web_fixtures" --work "$work" \
      >"$work.log" 2>&1; then
      sed 's/^/  /' "$work.log" >&2
      return 1
    fi
    json_field "$work/receipt.json" name
  }
  arrived() { # NAME ROLE RECEIPT-NAME WORDS: the checks of one application sent from the page
    local work=$scratch/served-$1
    check "$1: sent from the page, a receipt" [ -n "$3" ]
    [ -n "$3" ] || return 0
    check "$1: in the inbox byte for byte" cmp "$inbox/$3.app" "$work/$2.app"
    check "$1: the receipt's hash is the file's" \
      [ "$(json_field "$work/receipt.json" sha256)" = "$(sha256sum <"$work/$2.app" | cut -d' ' -f1)" ]
    check "$1: its record says via web" grep -qx 'via: web' "$inbox/$3.record"
    check "$1: one file of it in the inbox" \
      [ "$(find "$inbox" -name '*.app' -exec cmp -s '{}' "$work/$2.app" ';' -print | wc -l)" -eq 1 ]
    check "$1: appgen --answers reads it" bash -c "'$prefix/bin/appgen' --answers '$inbox/$3.app' | grep -q '$4'"
  }

  # Three browsers at once, each its own application and work directory;
  # each arrival checked once all three have sent.
  local run runs=() names=(chromium committed firefox)
  served_run chromium chromium musician >"$scratch/served-chromium.name" &
  runs+=($!)
  served_run committed chromium artist-committed >"$scratch/served-committed.name" &
  runs+=($!)
  served_run firefox firefox coder --reload-during-send >"$scratch/served-firefox.name" &
  runs+=($!)
  for run in 0 1 2; do
    wait "${runs[run]}" || : >"$scratch/served-${names[run]}.name"
  done
  arrived chromium musician "$(cat "$scratch/served-chromium.name")" Kestrel
  arrived committed artist-committed "$(cat "$scratch/served-committed.name")" 'Renee Asa'
  arrived firefox coder "$(cat "$scratch/served-firefox.name")" Coda

  # The receiver stopped while the page sends; started again by enable --web.
  local receiver i
  receiver=$(ps -o pgid= -p "$(cat /run/appgen-web.fcgiwrap.pid)" | tr -d ' ')
  kill -TERM -- "-$receiver"
  for ((i = 0; i < 50; i++)); do kill -0 -- "-$receiver" 2>/dev/null || break; sleep 0.1; done
  check "the receiver stopped for the page" bash -c "'$host' status | grep -qx 'receiver: not running'"
  local work=$scratch/served-down waited=0
  mkdir -p "$work"
  served_run down chromium other --down-first >"$work.name" &
  local runner=$!
  while [ ! -e "$work/not-sent" ] && kill -0 "$runner" 2>/dev/null && [ "$waited" -lt 1200 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  check "the receiver stopped: the page says it could not send" grep -q '^not sent: Not sent: ' "$work.log"
  check "the receiver started again by enable --web" \
    bash -c "'$host' enable --web --address 127.0.0.1 --listen '127.0.0.1:$web_port' >/dev/null"
  : >"$work/up"
  wait "$runner" || true
  arrived down other "$(cat "$work.name")" Otto
}
