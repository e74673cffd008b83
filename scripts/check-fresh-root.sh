#!/usr/bin/env bash
# Proves the README's two commands on a truly fresh machine: builds a minimal Debian 12 root
# with debootstrap (--variant=minbase), copies this checkout's committed tree into it, and
# runs "bash scripts/run.sh" and then "bash scripts/test.sh" inside it. Everything runs in a
# PID namespace of its own, so nothing started in the root (cupsd, Xvfb, the program) can
# touch the host's processes. Not part of CI: it downloads a few hundred MB of packages.
#
# Usage: sudo bash scripts/check-fresh-root.sh [ROOT]     (ROOT defaults to /var/tmp/corvane-fresh-root)
# Set KEEP_ROOT=1 to keep the root afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root="${1:-/var/tmp/corvane-fresh-root}"
[ "$(id -u)" -eq 0 ] || { echo "check-fresh-root.sh needs root (debootstrap, chroot, mounts)"; exit 2; }
command -v debootstrap >/dev/null || { apt-get update -qq; apt-get install -y -qq debootstrap; }

# The host's own Debian mirror, so that the root fetches from where this machine may.
mirror="$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\/debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1)"
[ -n "$mirror" ] || mirror="$(awk '$1=="deb" && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null)"
[ -n "$mirror" ] || { echo "no Debian mirror found in the host's apt sources"; exit 2; }

rm -rf "$root"
start=$(date +%s)
debootstrap --variant=minbase bookworm "$root" "$mirror" >/tmp/corvane-debootstrap.log 2>&1 ||
  { tail -n 20 /tmp/corvane-debootstrap.log; exit 1; }
echo "debootstrap: $(($(date +%s) - start)) s"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/root/corvane"
git archive HEAD | tar -x -C "$root/root/corvane"

inside() {
  local what="$1"
  local t0=$(date +%s)
  unshare --pid --fork --mount-proc --mount bash -c '
    set -e
    root="$1"; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t sysfs sys "$root/sys"
    mount -t tmpfs tmpfs "$root/tmp"
    exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 /bin/bash -c "cd /root/corvane && $*"
  ' _ "$root" "$what"
  echo "'$what' passed in $(($(date +%s) - t0)) s"
}
inside "bash scripts/run.sh"
inside "bash scripts/test.sh"
echo "Both README commands passed in a fresh Debian 12 root, $(($(date +%s) - start)) s in all."
[ -n "${KEEP_ROOT:-}" ] || rm -rf "$root"
