# A throwaway host for appgen-host, sourced by its end-to-end test and its
# load benchmark: a private mount namespace whose /etc, /usr, /var and /run
# are overlays in a scratch directory, so nothing done in it outlives it.
#
#   host_namespace NAME "$@"   as root: runs the calling script again inside
#                              the namespace; otherwise exits 77 (skipped)
#                              with the reason
#   host_start BUILD SESSIONS [OPTION...]
#                              installs BUILD's files, runs appgen-host enable
#                              (--sessions SESSIONS and the Options) and
#                              starts sshd on a free port; sets scratch,
#                              prefix, port, inbox, sessions, ssh_options
#   sshd_on_free_port DIR      the installed sshd on a free local port; sets
#                              port, sshd_pid
#   host_app_count             the applications in the inbox

skip() {
  echo "skipped: $*"
  exit 77
}

host_namespace() {
  local name=$1 tool
  shift
  [ "${APPGEN_IN_NAMESPACE:-}" = yes ] && return
  [ "$(id -u)" -eq 0 ] ||
    skip "$name runs as root (it makes users and runs sshd in a private mount namespace)"
  for tool in /usr/sbin/sshd ssh sftp scp sudo tmux unshare cc; do
    command -v "$tool" >/dev/null ||
      skip "$name needs $tool (make test installs openssh-server, openssh-client and sudo)"
  done
  unshare --mount --propagation private true 2>/dev/null || skip "no private mount namespace can be made here"
  APPGEN_IN_NAMESPACE=yes exec unshare --mount --propagation private -- "$0" "$@"
}

host_stop() {
  local socket
  set +e # all of it, whatever fails (a tmux server that has ended already)
  for socket in "$scratch"/tmux*; do
    [ -S "$socket" ] && tmux -S "$socket" kill-server 2>/dev/null
  done
  [ -n "${sshd_pid:-}" ] && kill "$sshd_pid" 2>/dev/null
  wait "$sshd_pid" 2>/dev/null
  rm -rf "$scratch"
  true
}

host_start() {
  local build=$1 cap=$2 d
  shift 2
  scratch=$(mktemp -d /tmp/appgen-host.XXXXXX)
  trap host_stop EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  trap 'exit 129' HUP
  for d in etc usr var run; do
    mkdir -p "$scratch/upper/$d" "$scratch/work/$d"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$scratch/upper/$d,workdir=$scratch/work/$d" "/$d"
  done
  # Installed where the build installs it (its prefix, under /usr), and enabled.
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
  case $prefix in /usr | /usr/*) ;; *) skip "the build installs under $prefix, outside the throwaway /usr" ;; esac
  cmake --install "$build" >/dev/null
  rm -f /etc/appgen/host.conf
  "$prefix/sbin/appgen-host" enable --sessions "$cap" --address test.invalid "$@" >"$scratch/enable.log"
  inbox=/var/lib/appgen/inbox
  sessions=/var/lib/appgen/sessions

  sshd_on_free_port "$scratch"
  ssh_options=(-F /dev/null -p "$port" -o BatchMode=yes -o StrictHostKeyChecking=no
    -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR)
}

# The installed sshd, listening on a free port of 127.0.0.1, its pid file and
# log in Dir; sets port and sshd_pid once it takes connections.
sshd_on_free_port() {
  local dir=$1 p i
  port=
  for ((p = 24000 + RANDOM % 8000; p < 40000; p++)); do
    if ! (: </dev/tcp/127.0.0.1/$p) 2>/dev/null; then
      port=$p
      break
    fi
  done
  /usr/sbin/sshd -D -e -p "$port" -o ListenAddress=127.0.0.1 -o PidFile="$dir/sshd.pid" \
    </dev/null >/dev/null 2>"$dir/sshd.log" &
  sshd_pid=$!
  for ((i = 0; i < 100; i++)); do
    (: </dev/tcp/127.0.0.1/$port) 2>/dev/null && break
    sleep 0.1
  done
}

host_app_count() { find "$inbox" -name '*.app' | wc -l; }
