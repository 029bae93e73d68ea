#!/usr/bin/env bash
# The package as a host takes it: `make package`, the .deb installed with
# apt, `appgen-host enable`, and an sshd on a free local port that takes one
# application typed over `ssh -t apply@127.0.0.1` into the inbox. It changes
# the machine it runs on (a user, the sshd drop-in, the package), so it is
# for a throwaway root: the last step of tests/fresh_machine.sh.
#
#   tests/host/package_check.sh     (as root, in the repository)
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/host/drive_form.sh
. tests/host/throwaway_host.sh

make package
# openssh-server comes with make test, its service kept from starting; sudo,
# which the package suggests for appgen-host's deliveries, as an admin adds it.
apt-get install -y -qq ./appgen_*.deb sudo </dev/null
appgen-host status | grep -q off || { echo "the package turned the service on"; exit 1; }
appgen-host enable --address localhost
appgen-host status

mkdir -p /run/sshd
work=$(mktemp -d)
trap 'tmux -S "$work/tmux" kill-server 2>/dev/null; kill ${sshd_pid:-} 2>/dev/null; rm -rf "$work"' EXIT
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
