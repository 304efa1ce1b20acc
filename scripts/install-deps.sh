#!/usr/bin/env bash
# Installs the Debian packages that building and testing the gauges need.
# As root it installs what is missing; otherwise it prints the command to run and stops.
set -euo pipefail

packages=(
  cmake make pkg-config procps binutils   # procps: the Wine runner checks its server by pid
  g++-mingw-w64-i686 binutils-mingw-w64-i686   # the cross compiler and windres for the modules
  wine wine32:i386                             # runs the stand-in host and the tests on Linux
  googletest                                   # GoogleTest sources, cross-built with the tests
  libstb-dev                                   # PNG writer of the stand-in host
  g++ libcairo2-dev libimagequant-dev fonts-dejavu-core   # the native artwork tool and GIF writer
  llvm                                         # llvm-readobj, an independent PE reader for the tests;
                                               # llvm-rc and llvm-ar for the second module set
  clang lld                                    # the second module set: clang in the Windows
                                               # compiler's ABI and lld-link
  xvfb xdotool x11-apps netpbm                 # the window tests: an X server of their own, pointer
                                               # and keys, screenshots (xwd) and their decoding
  libx11-dev                                   # and their stand-in for a window manager's close
  libgif-dev                                   # with libimagequant: record's native GIF writer
  apngdis gifsicle                             # the record tests take animations apart
  bubblewrap                                   # the sandbox every gaugehost command runs in (0.9 or later, from Debian 12's security updates, for the output's overlay)
  python3                                      # the sandbox test's listener on 127.0.0.1
)

need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "$need_i386" = 0 ] && [ "${#missing[@]}" = 0 ]; then
  exit 0
fi

if [ "$(id -u)" != 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root:" >&2
  [ "$need_i386" = 1 ] && echo "  dpkg --add-architecture i386" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

# Runs a package-manager command; while another package-manager run holds the lock it needs
# (two set-ups at once, or the system's own updates), waits for it and tries again, instead of
# failing. Any other failure ends the set-up with the command's output.
when_unlocked() {
  local out waiting=0
  until out=$("$@" 2>&1); do
    if ! grep -qiE "could not get lock|lock.*(held|locked) by|locked by another process" <<<"$out"; then
      echo "$out" >&2
      echo "install-deps: $* failed" >&2
      return 1
    fi
    if [ "$waiting" = 0 ]; then
      echo "install-deps: another package-manager run holds its lock; waiting for it ($1 $2)" >&2
      waiting=1
    fi
    sleep 2
  done
}

export DEBIAN_FRONTEND=noninteractive
[ "$need_i386" = 1 ] && when_unlocked dpkg --add-architecture i386
when_unlocked apt-get update -qq
when_unlocked apt-get install -y -qq --no-install-recommends "${missing[@]}"
