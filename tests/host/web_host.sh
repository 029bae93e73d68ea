# The web receiver on the throwaway host (throwaway_host.sh, sourced first):
# sourced by its end-to-end test and its load benchmark.
#
#   web_tools_present NAME     exits 77 (skipped) with the reason where nginx,
#                              fcgiwrap or curl is missing
#   web_host_start BUILD [OPTION...]
#                              the throwaway host of host_start, then the web
#                              edition's page installed (build-web/appgen.html
#                              from make web, else a stand-in page) and
#                              appgen-host enable --web on a free port of
#                              127.0.0.1 with the Options; prints the page's
#                              URL and sets web_url, web_port, web_conf and
#                              web_page_real (yes where the real page is served)
#   web_post FILE [CURL OPTION...]
#                              POSTs File to /apply as the page does; prints
#                              the status, then the body, on one line each

web_tools_present() {
  local tool
  for tool in /usr/sbin/nginx /usr/sbin/fcgiwrap curl; do
    command -v "$tool" >/dev/null ||
      skip "$1 needs $tool (make test installs nginx, fcgiwrap and curl)"
  done
}

web_host_stop() {
  set +e
  [ -z "${prefix:-}" ] || "$prefix/sbin/appgen-host" disable --web >/dev/null 2>&1
  # Whatever is left of them in this namespace, by their pid files.
  for pid_file in /run/appgen-web.fcgiwrap.pid /run/nginx.pid; do
    [ -s "$pid_file" ] && kill -- "-$(ps -o pgid= -p "$(cat "$pid_file")" | tr -d ' ')" 2>/dev/null
  done
  host_stop
}

web_host_start() {
  local build=$1 source p
  shift
  source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  host_start "$build" 1
  trap web_host_stop EXIT
  # Debian's own site listens on port 80 of the machine: not in a test. The
  # pid files seen through the overlay of /run are the machine's: gone here,
  # so that nothing of this host signals a process outside it.
  rm -f /etc/nginx/sites-enabled/default /run/nginx.pid /run/appgen-web.*
  rm -rf /run/appgen-web
  mkdir -p "$prefix/share/appgen/web"
  web_page_real=no
  if [ -f "$source/build-web/appgen.html" ]; then
    cp "$source/build-web/appgen.html" "$prefix/share/appgen/web/appgen.html"
    web_page_real=yes
  else
    printf '<!doctype html><title>appgen</title><p>A stand-in page.\n' >"$prefix/share/appgen/web/appgen.html"
  fi
  web_port=
  for ((p = 20000 + RANDOM % 1000; p < 21000; p++)); do
    if ! (: </dev/tcp/127.0.0.1/$p) 2>/dev/null; then
      web_port=$p
      break
    fi
  done
  [ -n "$web_port" ] || skip "no free port in 20000-20999"
  "$prefix/sbin/appgen-host" enable --web --address 127.0.0.1 --listen "127.0.0.1:$web_port" "$@" \
    >"$scratch/enable-web.log"
  web_conf=/etc/appgen/web.conf
  web_url=http://127.0.0.1:$web_port/
  echo "$web_url"
}

web_post() {
  local file=$1
  shift
  curl -sS -o "$scratch/answer" -w '%{http_code}\n' -H 'Content-Type: application/octet-stream' \
    --data-binary "@$file" "$@" "${web_url}apply"
  cat "$scratch/answer"
  echo
}
