#!/usr/bin/env bash
# The package as a host takes it: `make package`, the .deb installed with
# apt, `appgen-host enable`, and an sshd on a free local port that takes one
# application typed over `ssh -t apply@127.0.0.1` into the inbox, which the
# installed appgen then draws with --png; then `appgen-host enable --web`,
# nginx serving the page the package carries on a free local port and the
# same file sent in with curl, as the page sends it; then `appgen-host enable
# --telnet` on a free local port, inetd started, and an application typed
# with Debian's telnet client. It changes the machine it runs on (users, the
# sshd drop-in, nginx's site, inetd's configuration, the package, Debian's
# ssh, nginx, fcgiwrap, telnet and inetd packages), so it is for a throwaway
# root:
# tests/fresh_machine.sh runs it after `make package`.
#
#   tests/host/package_check.sh     (as root, in the repository)
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/host/drive_form.sh
. tests/host/throwaway_host.sh

make package
# sshd, ssh, tmux and sudo (which the package suggests for appgen-host's
# deliveries), the ssh service kept from starting while it is installed.
packaging/install_tools.sh host
apt-get install -y -qq ./appgen_*.deb </dev/null
# Read whole: grep -q would end the pipe at its first match, and pipefail
# would count appgen-host's SIGPIPE on its next line as a failure.
said=$(appgen-host status)
case $said in
  "appgen-host: off"*) ;;
  *) echo "the package turned the service on: $said"; exit 1 ;;
esac
appgen-host enable --address localhost
appgen-host status

mkdir -p /run/sshd
work=$(mktemp -d)
trap 'tmux -S "$work/tmux" kill-server 2>/dev/null; tmux -S "$work/tmux-telnet" kill-server 2>/dev/null
  kill ${sshd_pid:-} ${inetd_pid:-} 2>/dev/null; appgen-host disable --web >/dev/null 2>&1
  rm -rf --one-file-system "$work"' EXIT
sshd_on_free_port "$work"

tmux -S "$work/tmux" -f /dev/null new-session -d -x 80 -y 25 \
  "ssh -F /dev/null -p $port -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
     -t apply@127.0.0.1; sleep 600"
type_application "$work/tmux" "fresh host" 0
wait_for "$work/tmux" "Your application has arrived" 30

inbox=/var/lib/appgen/inbox
ls -l "$inbox"
apps=("$inbox"/*-fresh_host.app)
[ ${#apps[@]} -eq 1 ] && [ -f "${apps[0]}" ] && [ -f "${apps[0]%.app}.record" ] ||
  { echo "no application with its record in the inbox"; exit 1; }
[ "$(stat -c %U:%G "${apps[0]}")" = appgen-inbox:appgen ] ||
  { echo "the application is not the inbox's own user's"; exit 1; }
appgen --answers --json "${apps[0]}"
cat "${apps[0]%.app}.record"
echo "an application arrived over ssh"

# The package's appgen has --png: the application as a VGA shows it.
appgen --show "${apps[0]}" --png "$work/application.png"
case $(head -c 8 "$work/application.png" | od -An -tx1 | tr -d ' \n') in
  89504e470d0a1a0a) echo "the installed appgen drew it with --png" ;;
  *) echo "appgen --png wrote no PNG picture"; exit 1 ;;
esac

# The web part: the page the package carries, served by nginx on a free
# local port (Debian's own site, on port 80, taken out first), and the file
# that came over ssh sent again as the page sends it.
rm -f /etc/nginx/sites-enabled/default
for ((web_port = 20000 + RANDOM % 1000; web_port < 21000; web_port++)); do
  (: </dev/tcp/127.0.0.1/$web_port) 2>/dev/null || break
done
appgen-host enable --web --address localhost --listen "127.0.0.1:$web_port"
appgen-host status
curl -sS -o "$work/page" "http://127.0.0.1:$web_port/"
cmp "$work/page" /usr/share/appgen/web/appgen.html || { echo "the page served is not the package's"; exit 1; }
status=$(curl -sS -o "$work/receipt" -w '%{http_code}' -H 'Content-Type: application/octet-stream' \
  --data-binary "@${apps[0]}" "http://127.0.0.1:$web_port/apply")
cat "$work/receipt"
echo
[ "$status" = 201 ] || { echo "the file sent over the web was not taken: $status"; exit 1; }
name=$(sed -n 's/.*"name":"\([^"]*\)".*/\1/p' "$work/receipt")
cmp "$inbox/$name.app" "${apps[0]}" || { echo "the file sent over the web did not arrive whole"; exit 1; }
cat "$inbox/$name.record"
appgen --answers --json "$inbox/$name.app"
appgen-host disable --web
echo "an application arrived over the web"

# The telnet entrance: inetd's lines (systemd does not run here), inetd
# started as its service would be, and a caller with Debian's telnet client.
for ((telnet_port = 22000 + RANDOM % 1000; telnet_port < 23000; telnet_port++)); do
  (: </dev/tcp/127.0.0.1/$telnet_port) 2>/dev/null || break
done
appgen-host enable --address localhost --telnet-port "$telnet_port"
/usr/sbin/inetd -i /etc/inetd.conf &
inetd_pid=$!
for ((i = 0; i < 100; i++)); do (: </dev/tcp/127.0.0.1/"$telnet_port") 2>/dev/null && break; sleep 0.1; done
appgen-host status
tmux -S "$work/tmux-telnet" -f /dev/null new-session -d -x 80 -y 25 "telnet 127.0.0.1 $telnet_port; sleep 600"
type_application "$work/tmux-telnet" "telnet caller" 0
wait_for "$work/tmux-telnet" "Your application has arrived" 30
apps=("$inbox"/*-telnet_caller.app)
[ ${#apps[@]} -eq 1 ] && [ -f "${apps[0]}" ] && grep -qx 'via: telnet' "${apps[0]%.app}.record" ||
  { echo "no application by telnet with its record in the inbox"; exit 1; }
cat "${apps[0]%.app}.record"
appgen --answers --json "${apps[0]}"
appgen-host disable --telnet
echo "an application arrived by telnet"
