#!/usr/bin/env bash
# check-layering.sh HOST_FOLDER
# The stand-in host's parts depend on each other one way only: each part includes headers of its
# own folder and of the parts below it, never of a part above it or beside it, however the
# include is written ("cli/verbs.h", <cli/verbs.h>, or "../cli/verbs.h" from the including file).
set -u
host=$1
declare -A below=(
  [common]=""
  [pe]="common"
  [module]="common pe"
  [simulation]="common"
  [run]="common pe module simulation"
  [drawing]="common pe module simulation run"
  [files]="common pe module simulation run drawing"
  [panel]="common pe module simulation run drawing files"
  [worker]="common pe module simulation run"
  [window]="common pe module simulation run drawing files panel"
  [cli]="common pe module simulation run drawing files panel worker window"
)
# The part of host/ that an include line of PART names: the folder it starts with, "run" for
# "run/gauge_run.h", or for a path written from the including file's folder ("../cli/verbs.h",
# "./x.h") the folder it leads to; nothing for a header outside host/.
included_part() {
  local path="" pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">]'
  [[ $2 =~ $pattern ]] && path=${BASH_REMATCH[1]}
  case $path in
    ./* | ../*)
      path=$(realpath -m "$host/$1/$path")
      [[ "$path" == "$host_real"/* ]] || return 0
      path=${path#"$host_real"/}
      ;;
  esac
  [[ "$path" == */* ]] && echo "${path%%/*}"
}
host_real=$(realpath -m "$host")
fail=0
for part in "${!below[@]}"; do
  [ -d "$host/$part" ] || { echo "no folder host/$part" >&2; fail=1; continue; }
  allowed=" $part ${below[$part]} "
  while IFS=: read -r file line text; do
    used=$(included_part "$part" "$text")
    [ -n "$used" ] && [ -n "${below[$used]+x}" ] || continue
    case "$allowed" in
      *" $used "*) ;;
      *) echo "host/$part/${file##*/}:$line includes $used/, which lies above or beside $part" >&2; fail=1 ;;
    esac
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$host/$part"/*.h "$host/$part"/*.cpp /dev/null 2>/dev/null)
done
for folder in "$host"/*/; do
  name=$(basename "$folder")
  [ -n "${below[$name]+x}" ] || { echo "host/$name is no part of the layout" >&2; fail=1; }
done
[ "$fail" = 0 ] && echo "the host's parts depend on each other one way"
exit "$fail"
