# A throwaway host for appgen-host, sourced by its end-to-end test and its
# load benchmark: a private mount namespace whose /etc, /usr, /var and /run
# are overlays in a scratch directory, so nothing done in it outlives it, and
# a process namespace of its own.
#
#   host_namespace NAME "$@"   as root: runs the calling script again inside
#                              the namespace; otherwise exits 77 (skipped)
#                              with the reason
#   host_start BUILD SESSIONS [OPTION...]
#                              installs BUILD's files, runs appgen-host enable
#                              (--sessions SESSIONS and the Options) and
#                              starts sshd on a free port; sets scratch,
#                              prefix, port, inbox, sessions, ssh_options,
#                              and syslog, the file that the namespace's
#                              /dev/log writes to; sshd's settings before
#                              enable are in $scratch/sshd-settings.before
#   sshd_on_free_port DIR      the installed sshd on a free local port; sets
#                              port, sshd_pid
#   free_port                  a port of 127.0.0.1 that nothing listens on
#   host_app_count             the applications in the inbox
#   check DESCRIPTION COMMAND...
#                              runs COMMAND and says ok or FAILED; failures
#                              counts the failed ones

# check DESCRIPTION COMMAND...: runs COMMAND, says ok or FAILED with the
# description, and counts the failures in failures.
failures=0
check() {
  if "${@:2}"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}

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
  # A process namespace of its own as well, with its own /proc: the processes
  # of the user apply that it looks for and ends are this host's alone, not
  # another throwaway host's on the same machine, whose apply has the same uid.
  local options=(--mount --propagation private --pid --fork --kill-child --mount-proc)
  unshare "${options[@]}" true 2>/dev/null || skip "no private mount and process namespace can be made here"
  APPGEN_IN_NAMESPACE=yes exec unshare "${options[@]}" -- "$0" "$@"
}

host_stop() {
  local socket
  set +e # all of it, whatever fails (a tmux server that has ended already)
  for socket in "$scratch"/tmux*; do
    [ -S "$socket" ] && tmux -S "$socket" kill-server 2>/dev/null
  done
  [ -n "${sshd_pid:-}" ] && kill "$sshd_pid" 2>/dev/null
  wait "$sshd_pid" 2>/dev/null
  [ -n "${syslog_pid:-}" ] && kill "$syslog_pid" 2>/dev/null
  # Within this file system only: nothing mounted under it is followed.
  rm -rf --one-file-system "$scratch"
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
  for d in etc usr var run dev; do
    mkdir -p "$scratch/upper/$d" "$scratch/work/$d"
    [ "$d" != dev ] || real_dev=$(mktemp -d /tmp/appgen-real-dev.XXXXXX)
    [ "$d" != dev ] || mount --rbind /dev "$real_dev"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$scratch/upper/$d,workdir=$scratch/work/$d" "/$d"
  done
  # /dev's own mounts (the terminals, shared memory) are seen again through
  # its overlay. The real /dev is reachable from elsewhere only for this
  # moment, and never from the scratch directory that is removed at the end.
  mount --rbind "$real_dev/pts" /dev/pts
  [ ! -d "$real_dev/shm" ] || mount --rbind "$real_dev/shm" /dev/shm
  umount --recursive --lazy "$real_dev" && rmdir "$real_dev"
  syslog_catcher
  # Installed where the build installs it (its prefix, under /usr), and enabled.
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
  case $prefix in /usr | /usr/*) ;; *) skip "the build installs under $prefix, outside the throwaway /usr" ;; esac
  cmake --install "$build" >/dev/null
  rm -f /etc/appgen/host.conf
  # sshd's settings before enable, which disable must give back.
  mkdir -p /run/sshd
  /usr/sbin/sshd -T -C user=root,host=h,addr=127.0.0.1 >"$scratch/sshd-settings.before" 2>&1 || true
  "$prefix/sbin/appgen-host" enable --sessions "$cap" --address test.invalid "$@" >"$scratch/enable.log"
  inbox=/var/lib/appgen/inbox
  sessions=/var/lib/appgen/sessions

  sshd_on_free_port "$scratch"
  ssh_options=(-F /dev/null -p "$port" -o BatchMode=yes -o StrictHostKeyChecking=no
    -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR)
}

# The namespace's syslog: each message sent to /dev/log becomes a line of
# $scratch/syslog.
syslog_catcher() {
  local i
  syslog=$scratch/syslog
  : >"$syslog"
  cc -o "$scratch/syslog-catcher" -x c - <<'EOF'
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
int main(int argc, char **argv) {
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  struct sockaddr_un address = {.sun_family = AF_UNIX};
  if (argc != 3 || strlen(argv[1]) >= sizeof address.sun_path) return 2;
  strcpy(address.sun_path, argv[1]);
  unlink(argv[1]);
  if (fd < 0 || bind(fd, (struct sockaddr *)&address, sizeof address) != 0) return 1;
  FILE *out = fopen(argv[2], "a");
  if (!out) return 1;
  char message[8192];
  for (;;) {
    ssize_t n = recv(fd, message, sizeof message, 0);
    if (n <= 0) continue;
    fwrite(message, 1, (size_t)n, out);
    fputc('\n', out);
    fflush(out);
  }
}
EOF
  "$scratch/syslog-catcher" /dev/log "$syslog" &
  syslog_pid=$!
  for ((i = 0; i < 50; i++)); do [ -S /dev/log ] && break; sleep 0.1; done
  chmod 0666 /dev/log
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

free_port() {
  local p
  for ((p = 22000 + RANDOM % 1000; p < 23000; p++)); do
    if ! (: </dev/tcp/127.0.0.1/$p) 2>/dev/null; then
      echo "$p"
      return
    fi
  done
  return 1
}

host_app_count() { find "$inbox" -name '*.app' | wc -l; }
