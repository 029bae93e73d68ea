#!/usr/bin/env bash
# A newcomer's first commands, each on a fresh Debian 12 machine: debootstrap
# makes ROOT once with only what a new developer machine of this project's
# kind has (g++ 12, clang 14, cmake, ninja, make, git, tmux, groff-base,
# locales, the GoogleTest sources of Debian's googletest package, and this
# machine's Node.js 20 with npm), with this machine's apt sources and CA
# certificates. ROOT itself stays as made: each check runs in a copy of it,
# so what one command installs never hides what another forgets.
#
#   ROOT-run:      in a clean clone of BRANCH, `make run` with no other
#                  command before it, its menu in tmux; `make install`; then
#                  `make test`, `ctest -N` listing the browser tests and
#                  `bash .ci/run` as CI runs it.
#   ROOT-package:  `make package` with no other command before it, then the
#                  .deb taking an application over ssh and drawing it with
#                  --png (tests/host/package_check.sh).
#   ROOT-test:     with APPGEN_FRESH_ONLY=test, `make test` with no other
#                  command before it, and nothing else.
#
# Logs go to ROOT/../fresh-logs/; the copies stay until the next check.
#
#   tests/fresh_machine.sh ROOT [BRANCH]    (as root; ROOT outside any git tree;
#                                           APPGEN_FRESH_TEST=no stops ROOT-run
#                                           after make install, APPGEN_FRESH_CI=no
#                                           leaves out .ci/run)
#   tests/fresh_machine.sh ROOT --shell run|package|test
#                                           a shell in that copy, mounts set up
set -euo pipefail

root=${1:?usage: fresh_machine.sh ROOT [BRANCH|--shell run|package]}
# All of it in a mount namespace of its own: the machines' mounts never reach
# this machine's, and they go with the namespace however the check ends.
if [ "${APPGEN_FRESH_NAMESPACE:-}" != yes ]; then
  APPGEN_FRESH_NAMESPACE=yes exec unshare --mount --propagation private -- bash "$0" "$@"
fi
root=$(realpath -m "$root")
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

# Each check's machine: a copy of ROOT as it was made, with /proc, /sys,
# and a /dev of its own: the nodes debootstrap made, a pty
# instance and a /dev/shm of its own (this machine's /dev is never within
# reach of what the check installs and runs), and this machine's resolver.
machine='' mounted=()
unmount() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
  mounted=()
}
trap unmount EXIT
mount_in() { # TARGET MOUNT-ARGUMENTS...
  mount "${@:2}" "$machine/$1"
  mounted+=("$machine/$1")
}
enter() { # NAME [keep]: machine=ROOT-NAME, made afresh unless keep
  machine=$root-$1
  unmount
  if [ "${2:-}" != keep ]; then
    # Mounts an interrupted check left go first: rm must not reach them.
    for m in dev/shm dev/ptmx dev/pts dev sys proc; do
      ! mountpoint -q "$machine/$m" || umount -l "$machine/$m"
    done
    rm -rf --one-file-system "$machine"
    cp -a "$root" "$machine"
  fi
  [ -d "$machine" ] || { echo "no $machine: run a check first"; exit 1; }
  # The machine's / a mount of its own, as a machine's is: the tests that
  # make a mount namespace of their own inside it need one.
  mount_in "" --bind "$machine"
  mount_in proc -t proc proc
  mount_in sys -t sysfs sysfs
  mount_in dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts
  mount_in dev/ptmx --bind "$machine/dev/pts/ptmx"
  mount_in dev/shm -t tmpfs -o mode=1777,size=1g tmpfs
  cp -L /etc/resolv.conf "$machine/etc/resolv.conf"
}

# The machine's environment, less this session's own.
inside() {
  chroot "$machine" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=xterm-256color LANG=C.UTF-8 NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt "$@"
}
if [ "$branch" = --shell ]; then
  case ${3:-} in
    run | package | test) enter "$3" keep ;;
    *) echo "usage: fresh_machine.sh ROOT --shell run|package|test" >&2; exit 2 ;;
  esac
  inside bash -l
  exit
fi

clone() {
  git clone -q --branch "$branch" "$repo" "$machine/root/appgen"
}
cd "$logs"
step() {
  local name=$1 started=$SECONDS
  shift
  echo "== $name ($(date -u +%T))"
  if "$@" >"$logs/$name.log" 2>&1; then
    tail -n 3 "$logs/$name.log"
    echo "== $name took $((SECONDS - started)) s"
  else
    tail -n 30 "$logs/$name.log"
    echo "== $name FAILED after $((SECONDS - started)) s, log: $logs/$name.log"
    exit 1
  fi
}

if [ "${APPGEN_FRESH_ONLY:-}" = test ]; then
  enter test
  clone
  step make-test-first inside bash -c 'cd /root/appgen && time make test'
  unmount
  echo "== make test first passed"
  exit 0
fi

# make run first: it installs what the program needs (libpng is not among
# it), builds it and shows the menu.
enter run
clone
step make-run inside sh -c '
  cd /root/appgen
  # The pane is the terminal of make run; what it writes there is kept too.
  tmux -f /dev/null new-session -d -s run -x 80 -y 25 sh
  tmux pipe-pane -t run "cat > /tmp/make-run.log"
  tmux send-keys -t run "make run; sleep 600" Enter
  for i in $(seq 600); do
    tmux capture-pane -p -t run | grep -q "apply as musician" && break
    sleep 1
  done
  echo "the menu after about $i s"
  tmux capture-pane -p -t run
  tmux send-keys -t run C-c
  tmux kill-server
  echo "== what make run said before the program"
  tr -d "\r" < /tmp/make-run.log | sed -e "s/$(printf "\033")\[[0-9;?]*[A-Za-z]//g" |
    sed -n "1,/^cmake --build/p"'
grep -q "apply as musician" "$logs/make-run.log" || { echo "== make-run: no menu"; exit 1; }
if [ -e "$machine/usr/include/png.h" ]; then
  echo "== make-run: libpng was there, so the build without it went untried"
  exit 1
fi
grep -q "leaves out --show --png" "$logs/make-run.log" ||
  { echo "== make-run: no word that --png is left out"; exit 1; }
step make-install inside sh -c 'cd /root/appgen && make install PREFIX=/opt/appgen &&
  /opt/appgen/bin/appgen --version && test -f /opt/appgen/share/man/man1/appgen.1.gz'
if [ "${APPGEN_FRESH_TEST:-yes}" != no ]; then
  step make-test inside bash -c 'cd /root/appgen && time make test'
  step ctest-N inside sh -c 'cd /root/appgen && ctest --test-dir build -N -L web &&
    ctest --test-dir build -N -L web | grep -q "Total Tests: [1-9]"'
  if [ "${APPGEN_FRESH_CI:-yes}" != no ]; then
    step ci-run inside sh -c 'cd /root/appgen && CI=true bash .ci/run </dev/null'
  fi
fi

# make package first, on another fresh machine: the .deb, with --png, then
# installed and serving an application over ssh.
enter package
clone
step make-package inside bash -c 'cd /root/appgen && time make package'
step package-host inside sh -c 'cd /root/appgen && tests/host/package_check.sh'
unmount
echo "== all passed"
