#!/bin/bash
# Runs a command inside a bare Debian system (debootstrap --variant=minbase),
# made afresh from a cached pristine tree, with a copy of this source tree in
# /root/wisps. Used by CI to run the README's commands where only what the
# project installs itself is there.
#
#   tests/bare/in_bare_system.sh SUITE DIR COMMAND...
#
# SUITE is bookworm or trixie; DIR a folder the system is unpacked into
# (emptied first). The archive address is the machine's own (its apt
# sources); the pristine tree is kept in WISPS_BARE_CACHE
# (default /var/cache/wisps-bare) and made there when missing.
# With WISPS_BARE_REUSE=1 a system already unpacked in DIR is kept (with
# what was installed in it) and only the source copied in again, for working
# in one by hand. Must run as root. The mounts live in a private mount namespace and go with
# it.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: in_bare_system.sh SUITE DIR COMMAND..." >&2; exit 2; }
suite="$1" dir="$2"
shift 2
case "$suite" in
  bookworm | trixie) ;;
  *) echo "in_bare_system.sh: no such release '$suite' (bookworm or trixie)" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "in_bare_system.sh: must run as root" >&2; exit 2; }
root="$(cd "$(dirname "$0")/../.." && pwd)"
cache="${WISPS_BARE_CACHE:-/var/cache/wisps-bare}"

# The archive this machine itself installs from, as deb822 or one-line sources.
archive_address() {
  local address=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    address="$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources | head -n 1)"
  fi
  if [ -z "$address" ] && [ -f /etc/apt/sources.list ]; then
    address="$(awk '$1 == "deb" && $3 !~ /security/ { print $2; exit }' /etc/apt/sources.list)"
  fi
  [ -n "$address" ] || { echo "in_bare_system.sh: no Debian archive in this machine's apt sources" >&2; exit 1; }
  echo "$address"
}

make_pristine() {
  local address tree
  command -v debootstrap >/dev/null || {
    apt-get update >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >/dev/null
  }
  address="$(archive_address)"
  mkdir -p "$cache"
  tree="$(mktemp -d "$cache/$suite.XXXXXX")"
  echo "== debootstrap --variant=minbase $suite"
  debootstrap --variant=minbase "$suite" "$tree" "$address" >"$tree.log" 2>&1 ||
    { tail -n 20 "$tree.log" >&2; rm -rf "$tree" "$tree.log"; exit 1; }
  echo "deb $address $suite-updates main" >>"$tree/etc/apt/sources.list"
  tar -C "$tree" -czf "$cache/$suite.tar.gz.new" .
  mv "$cache/$suite.tar.gz.new" "$cache/$suite.tar.gz"
  rm -rf "$tree" "$tree.log"
}

if [ "${WISPS_BARE_REUSE:-}" != 1 ] || [ ! -x "$dir/usr/bin/env" ]; then
  [ -f "$cache/$suite.tar.gz" ] || make_pristine
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -C "$dir" -xzf "$cache/$suite.tar.gz"
fi
cp /etc/resolv.conf "$dir/etc/resolv.conf"
# The source as committed and as changed, without build trees.
mkdir -p "$dir/root/wisps"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -c) |
  tar -x -C "$dir/root/wisps"

command_line="$(printf '%q ' "$@")"
exec unshare --mount --propagation private /bin/bash -c '
  set -e
  dir="$1" command_line="$2"
  # The system'"'"'s root a mount point of its own, so that programs inside
  # can make mount namespaces of their own (unshare --propagation).
  mount --bind "$dir" "$dir"
  mount -t proc proc "$dir/proc"
  mount --rbind /sys "$dir/sys"
  mount --rbind /dev "$dir/dev"
  mount -t tmpfs tmpfs "$dir/run"
  # What a booted system keeps in /run: logind'"'"'s folders (WirePlumber
  # stops when it cannot watch them), the lock and user folders.
  mkdir -p "$dir"/run/systemd/{seats,sessions,users,machines} "$dir/run/lock" "$dir/run/user"
  exec chroot "$dir" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-}" JOBS="${JOBS:-}" \
    /bin/bash -c "cd /root/wisps && $command_line"
' bare "$dir" "$command_line"
