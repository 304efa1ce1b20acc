#!/usr/bin/env bash
# named_module_cli.sh SOURCE_DIR BUILD_DIR MODULE_DIR SCRATCH
# The file named is the file run, on every verb that loads a module. The program runs from a
# folder of its own that holds the bench's k.throttle.gau beside gaugehost.exe, as dist/ does;
# the user's folder holds another module of that name (the mixture knob's module, renamed). By
# a bare name and by relative paths, on the command line and in a panel file, every verb gives
# exactly what it gives for the user's file named by its absolute path: the same output and
# the same picture, byte for byte, and not what the bench's module gives. The window, which
# needs a display to draw, is given a user's module of that name that fails the host's checks,
# and must refuse that one.
set -uo pipefail
source_dir=$1
build=$2
modules=$3
work=$4/named_module_cli
rm -rf "$work" && mkdir -p "$work/program" "$work/user/mods" "$work/user/panels" "$work/user/bad" "$work/user/out"

# The program's folder, made as scripts/make-dist.sh makes dist/.
cp "$build/host/gaugehost.exe" "$modules/k.throttle.gau" "$work/program/"
cp "$source_dir/cmake/wine-run.sh" "$work/program/"
sed 's/@GAUGEHOST_[A-Z_]*@//g' "$source_dir/host/gaugehost.sh.in" >"$work/program/gaugehost"
gaugehost=("bash" "$work/program/gaugehost")
export GAUGEHOST_WINEPREFIX="$build/wineprefix"

cd "$work/user" || exit 1
user=$PWD
for folder in . mods panels; do cp "$modules/k.mixture.gau" "$folder/k.throttle.gau"; done
cp "$modules/malformed.kind_2.gau" bad/k.throttle.gau
printf '0 130=0\n1 130=16384\n' >flight.txt
printf 'k.throttle.gau k.mixture 0 0\n' >bare.txt
printf 'k.throttle.gau k.mixture 0 0\n' >panels/bare.txt
printf '../mods/k.throttle.gau k.mixture 0 0\n' >panels/relative.txt
printf '%s k.mixture 0 0\n' "$user/k.throttle.gau" >absolute.txt
printf 'k.throttle.gau fixture 0 0\n' >bad/bare.txt
printf './k.throttle.gau fixture 0 0\n' >bad/dot.txt

# NAME|VERB ARGS, with M for the module or panel and O for the picture; a case named
# "VERB.absolute" is what every other case of its verb must give.
module_verbs=(
  "inspect|inspect M"
  "trace|trace M --set 130=8192"
  "render|render M --set 130=8192 --out O"
  "sweep|sweep M --token 130 --from 0 --to 16384 --steps 2 --out O"
)
panel_verbs=(
  "panel|panel M --out O"
  "record|record M --profile flight.txt --fps 2 --out O"
)
cases=()
for verb in "${module_verbs[@]}"; do
  for form in "absolute:$user/k.throttle.gau" "bare:k.throttle.gau" "dot:./k.throttle.gau" \
    "folder:mods/k.throttle.gau" "up:panels/../mods/k.throttle.gau" "bench:$work/program/k.throttle.gau"; do
    cases+=("${verb%%|*}.${form%%:*}|${verb#*|}|${form#*:}")
  done
done
for verb in "${panel_verbs[@]}"; do
  for form in "absolute:absolute.txt" "bare:bare.txt" "panel-folder:panels/bare.txt" \
    "relative:panels/relative.txt" "dot:./panels/relative.txt"; do
    cases+=("${verb%%|*}.${form%%:*}|${verb#*|}|${form#*:}")
  done
done

run_case() {
  local name=$1 command=$2 input=$3 args=() word
  for word in $command; do
    case $word in
      M) args+=("$input") ;;
      O) args+=("out/$name.png") ;;
      *) args+=("$word") ;;
    esac
  done
  "${gaugehost[@]}" "${args[@]}" >"$user/out/$name.stdout" 2>"$user/out/$name.stderr"
  echo $? >"$user/out/$name.status"
}

# Side by side, a few at a time.
for entry in "${cases[@]}"; do
  IFS='|' read -r name command input <<<"$entry"
  run_case "$name" "$command" "$input" &
  while [ "$(jobs -rp | wc -l)" -ge 6 ]; do wait -n; done
done
# The window refuses the user's module that fails the checks, before it needs a display; it
# runs in the folder that holds that module.
for panel in bare dot; do
  (cd bad && run_case "window.$panel" "window M" "$panel.txt") &
done
wait

failed=0
fail() {
  echo "named_module_cli: $1: $2" >&2
  for part in stdout stderr; do
    [ -s "out/$1.$part" ] && { echo "--- $part" >&2; head -5 "out/$1.$part" >&2; }
  done
  failed=1
}
# A case's output as every case of its verb writes it: the picture's name and the addresses the
# host's own memory gives each run (the module's lie at its preferred base 0x10000000) left out.
normal() { sed -E -e 's|out/[^ ]*\.png|out/PICTURE.png|g' -e 's/0x00[0-9A-F]{6}/HOST/g' "out/$1.stdout"; }

for entry in "${cases[@]}"; do
  name=${entry%%|*}
  reference=${name%%.*}.absolute
  if [ "$(cat "out/$name.status")" != 0 ] || [ -s "out/$name.stderr" ]; then
    [ "${name##*.}" = bench ] || fail "$name" "exit status $(cat "out/$name.status"), expected 0 and no stderr"
    continue
  fi
  [ "$name" = "$reference" ] && continue
  same=1
  [ "$(normal "$name")" = "$(normal "$reference")" ] || same=0
  if [ -f "out/$reference.png" ] && ! cmp -s "out/$name.png" "out/$reference.png"; then same=0; fi
  if [ "${name##*.}" = bench ]; then
    [ "$same" = 0 ] || fail "$name" "the bench's module gives what the user's gives: the test shows nothing"
  else
    [ "$same" = 1 ] || fail "$name" "not what the user's file by its absolute path gives"
  fi
done

want="k.throttle.gau: ElementHeader[1].kind: unknown element kind 2"
for panel in bare.txt dot.txt; do
  name=window.${panel%.txt}
  [ "$(cat "out/$name.status")" = 1 ] && [ "$(cat "out/$name.stderr")" = "$panel:1: $want" ] ||
    fail "$name" "expected exit status 1 and \"$panel:1: $want\""
done
exit $failed
