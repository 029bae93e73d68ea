#!/usr/bin/env bash
# A newcomer's first run, repeated in a fresh Debian 12 root: debootstrap
# makes the root with only what a new developer machine of this project's kind
# has (g++ 12, clang 14, cmake, ninja, make, git, tmux, groff-base, locales,
# the GoogleTest sources of Debian's googletest package, and this machine's
# Node.js 20 with npm), with this machine's apt sources and CA certificates.
# Then, in a clean clone of BRANCH: `make test` with no other command, the
# menu of `make run` in tmux, `ctest -N` listing the browser tests,
# `bash .ci/run` as CI runs it, and last the .deb taking an application over
# ssh (tests/host/package_check.sh). Logs go to ROOT/../fresh-logs/.
#
#   tests/fresh_machine.sh ROOT [BRANCH]    (as root; ROOT outside any git tree;
#                                           APPGEN_FRESH_CI=no leaves out .ci/run)
#   tests/fresh_machine.sh ROOT --shell     a shell in the root, mounts set up
set -euo pipefail

root=${1:?usage: fresh_machine.sh ROOT [BRANCH|--shell]}
branch=${2:-main}
repo=$(git -C "$(dirname "$0")" rev-parse --path-format=absolute --git-common-dir)
logs=$(dirname "$root")/fresh-logs
mkdir -p "$logs"

# The root, once: the packages of a new machine, then this machine's apt
# sources, keys, certificates, npm settings and Node.js 20 (repacked from the
# installed package, so apt sees it as installed, with the npm it runs).
if [ ! -x "$root/usr/bin/g++" ]; then
  debootstrap --variant=minbase \
    --include=ca-certificates,python3,g++,clang,cmake,ninja-build,make,git,tmux,groff-base,googletest,locales \
    bookworm "$root" http://deb.debian.org/debian
fi
if [ ! -f "$root/etc/appgen-fresh-machine" ]; then
  rm -f "$root/etc/apt/sources.list"
  for f in sources.list sources.list.d trusted.gpg trusted.gpg.d keyrings preferences.d; do
    [ -e "/etc/apt/$f" ] && cp -a "/etc/apt/$f" "$root/etc/apt/"
  done
  cp -a /usr/share/keyrings/. "$root/usr/share/keyrings/"
  cp -a /etc/ssl/certs/. "$root/etc/ssl/certs/"
  for f in /etc/npmrc /usr/etc/npmrc /root/.npmrc; do
    [ -f "$f" ] && mkdir -p "$root$(dirname "$f")" && cp -a "$f" "$root$f"
  done
  command -v dpkg-repack >/dev/null || apt-get install -y -qq dpkg-repack </dev/null
  pack=$(mktemp -d)
  (cd "$pack" && dpkg-repack nodejs >/dev/null 2>&1)
  cp "$pack"/nodejs_*.deb "$root/tmp/"
  rm -rf "$pack"
  chroot "$root" sh -c 'apt-get update -qq && apt-get install -y -qq /tmp/nodejs_*.deb && rm /tmp/nodejs_*.deb'
  rm -rf "$root/usr/lib/node_modules"
  cp -a /usr/lib/node_modules "$root/usr/lib/"
  date -u > "$root/etc/appgen-fresh-machine"
fi

mounted=()
unmount() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
}
trap unmount EXIT
for m in proc sys dev dev/pts; do
  if ! mountpoint -q "$root/$m"; then
    case $m in
      proc) mount -t proc proc "$root/proc" ;;
      sys) mount -t sysfs sys "$root/sys" ;;
      *) mount --bind "/$m" "$root/$m" ;;
    esac
    mounted+=("$root/$m")
  fi
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# The machine's environment, less this session's own.
inside() {
  chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=xterm-256color LANG=C.UTF-8 NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt "$@"
}
if [ "$branch" = --shell ]; then
  inside bash -l
  exit
fi

rm -rf "$root/root/appgen"
git clone -q --branch "$branch" "$repo" "$root/root/appgen"
cd "$logs"
step() {
  local name=$1
  shift
  echo "== $name ($(date -u +%T))"
  if "$@" >"$logs/$name.log" 2>&1; then
    tail -n 3 "$logs/$name.log"
  else
    tail -n 30 "$logs/$name.log"
    echo "== $name FAILED, log: $logs/$name.log"
    exit 1
  fi
}
step make-test inside bash -c 'cd /root/appgen && time make test'
step ctest-N inside sh -c 'cd /root/appgen && ctest --test-dir build -N -L web && ctest --test-dir build -N -L web | grep -q "Total Tests: [1-9]"'
step make-run inside sh -c '
  cd /root/appgen
  tmux -f /dev/null new-session -d -s run -x 80 -y 25 "make run; sleep 600"
  for i in $(seq 300); do
    tmux capture-pane -p -t run | grep -q "apply as musician" && break
    sleep 1
  done
  echo "the menu after about $i s"
  tmux capture-pane -p -t run
  tmux send-keys -t run C-c
  tmux kill-server'
grep -q "apply as musician" "$logs/make-run.log" || { echo "== make-run: no menu"; exit 1; }
if [ "${APPGEN_FRESH_CI:-yes}" != no ]; then
  step ci-run inside sh -c 'cd /root/appgen && CI=true bash .ci/run </dev/null'
fi
# Last, as it turns the root into a host: the package, appgen-host and sshd.
step package-host inside sh -c 'cd /root/appgen && tests/host/package_check.sh'
echo "== all passed"
