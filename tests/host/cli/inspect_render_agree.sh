#!/usr/bin/env bash
# inspect_render_agree.sh GAUGEHOST GOOD.gau MISSING.gau WORKDIR
# inspect refuses what render refuses: a module whose drawn bitmap does not decode (a copy of
# GOOD.gau with its first bitmap marked compressed) and a module whose image records name
# bitmaps it does not have (MISSING.gau). Each verb exits 1 with the same one line; inspect
# prints its whole dump first.
set -euo pipefail
gaugehost=$1
good=$2
missing=$3
dir=$4/agree
mkdir -p "$dir"
cp "$good" "$dir/undrawable.gau"
cp "$missing" "$dir/missing.gau"
# The first bitmap's data: the language entry of the first name of the first type, at offset
# 0xA0 of the resource directory (ResourceDirectory, DataDirectory[2], at e_lfanew + 24 + 112).
nt=$(od -An -tu4 -j60 -N4 "$good" | tr -d ' ')
word() { od -An -tu4 -j"$1" -N4 "$good" | tr -d ' '; }
rsrc=$(word $((nt + 24 + 112)))
sections=$((nt + 24 + $(od -An -tu2 -j$((nt + 20)) -N2 "$good" | tr -d ' ')))
offset_of() {  # the file offset of an RVA, from the section table
  local i va raw
  for i in 0 1 2 3 4 5; do
    va=$(word $((sections + 40 * i + 12))) raw=$(word $((sections + 40 * i + 20)))
    if [ "$1" -ge "$va" ] && [ "$1" -lt $((va + $(word $((sections + 40 * i + 16))))) ]; then
      echo $((raw + $1 - va)); return
    fi
  done
}
bitmap=$(offset_of "$(word $(($(offset_of "$rsrc") + 0xA0)))")
# BITMAPINFOHEADER.biCompression, at 16: BI_RLE8.
printf '\x01\x00\x00\x00' | dd of="$dir/undrawable.gau" bs=1 seek=$((bitmap + 16)) conv=notrunc status=none
cd "$dir"
check() {  # check FILE LINE
  local verb status out err
  for verb in inspect "render --out $1.png"; do
    status=0
    # shellcheck disable=SC2086
    out=$("$gaugehost" $verb "$1" 2>err.txt) || status=$?
    err=$(cat err.txt)
    if [ "$status" != 1 ] || [ "$err" != "$2" ] || [ -e "$1.png" ]; then
      echo "$verb $1: status $status, stderr: $err" >&2
      echo "expected status 1 and no picture, stderr: $2" >&2
      exit 1
    fi
    case $verb in inspect)
      grep -q '^image of StaticImageElement\[0\]: ' <<<"$out" || { echo "inspect $1: no image records" >&2; exit 1; } ;;
    esac
  done
}
check undrawable.gau \
  "undrawable.gau: StaticImageElement[0]: bitmap 4096: compression 1; this host draws uncompressed bitmaps"
check missing.gau "missing.gau: StaticImageElement[0]: the module has no bitmap 1"
