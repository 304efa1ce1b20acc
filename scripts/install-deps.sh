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
  g++ libcairo2-dev libimagequant-dev fonts-dejavu-core   # the native artwork tool
  llvm                                         # llvm-readobj, an independent PE reader for the tests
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

export DEBIAN_FRONTEND=noninteractive
[ "$need_i386" = 1 ] && dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
