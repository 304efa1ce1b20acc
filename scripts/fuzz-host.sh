#!/usr/bin/env bash
# fuzz-host.sh N SEED [inspect|trace|render] [mingw|msvc-abi]: a seeded mutation run of the
# stand-in host.
#
# Builds gaugehost_fuzz and runs N damaged copies of the four built modules of the chosen set
# (mingw: build/modules, by default; msvc-abi: build/msvc-abi/modules) through the chosen verb
# (inspect by default): random byte flips, overwritten words, truncations, damaged headers and
# records, the module moved to another preferred base with its relocations left as they are,
# and damaged relocation and resource directories, alone or with the move; input I of SEED is
# always the same file of the set. The inputs are split over one supervisor per processor, or
# over FUZZ_JOBS of them. Every outcome is counted as accepted, refused, module fault or host
# failure; a worker whose own code crashed or hung after module code ran in it (the command
# reports it in one line), a worker crash that the command cannot tell whose it is, and a crash
# or hang while the judge runs module code in its own process are counted apart. Prints the
# counts, each module fault's line (its numbers left out) with how often it came, and every host
# failure and every such note with the command that rebuilds its input; exits 1 when there was
# a host failure. FUZZ_TIME_LIMIT_MS bounds each input (10000 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ] || [ $# -gt 4 ] || ! [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz-host.sh N SEED [inspect|trace|render] [mingw|msvc-abi]" >&2
  exit 2
fi
total=$1 seed=$2 mode=${3:-inspect} set=${4:-mingw}
case $mode in inspect|trace|render) ;; *) echo "fuzz-host.sh: unknown mode \"$mode\"" >&2; exit 2 ;; esac
build=build
case $set in
  mingw) modules=$build/modules ;;
  msvc-abi) modules=$build/msvc-abi/modules ;;
  *) echo "fuzz-host.sh: unknown module set \"$set\"" >&2; exit 2 ;;
esac

./scripts/configure.sh >/dev/null 2>&1
cmake --build "$build" --target gaugehost_fuzz -j8 >/dev/null
[ "$set" = mingw ] || cmake --build "$build" --target msvc_abi_modules -j8 >/dev/null
windows() { echo "Z:$(realpath -m "$1")" | tr / '\\'; }
export moduleFolder=$(windows "$modules")  # read by awk from the environment: -v would take its backslashes as escapes

# One Wine prefix, hence one wineserver, per supervisor: a single server serialises every
# file and module operation of all of them. Each is a hard-linked copy of the build's prefix.
jobs=${FUZZ_JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "fuzz-host.sh: FUZZ_JOBS must be a positive number, not \"$jobs\"" >&2; exit 2; }
cmake/wine-run.sh "$build/wineprefix" cmd /c exit >/dev/null 2>&1 || true
for ((j = 0; j < jobs; j++)); do
  prefix=$build/fuzz/wineprefix-$j
  [ -f "$prefix/system.reg" ] || { rm -rf "$prefix"; cp -al "$build/wineprefix" "$prefix"; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-host.XXXXXX")
trap 'rm -rf "$work"' EXIT
started=$(date +%s)
for ((j = 0; j < jobs; j++)); do
  from=$((total * j / jobs)) to=$((total * (j + 1) / jobs))
  mkdir -p "$work/$j"
  cmake/wine-run.sh "$build/fuzz/wineprefix-$j" "$build/fuzz/gaugehost_fuzz.exe" run "$mode" "$seed" \
    "$from" "$to" "$moduleFolder" "$(windows "$work/$j")" >"$work/$j.txt" 2>&1 &
done
wait
elapsed=$(($(date +%s) - started))

cat "$work"/*.txt | awk -v mode="$mode" -v seed="$seed" -v modules="$modules" -v total="$total" -v elapsed="$elapsed" '
  /^counts/ { for (i = 2; i <= NF; i++) { split($i, kv, "="); n[kv[1]] += kv[2] } next }
  /^failure/ { failures[++f] = substr($0, 9); next }
  /^fault / { line = $0; sub(/^fault [0-9]+ /, "", line); if (!(line in faults)) lines++; faults[line] += $2; next }
  { problems[++p] = $0 }
  END {
    hostFailures = 0
    for (k in n) { all += n[k]; if (k ~ /^host-/) hostFailures += n[k] }
    printf "fuzz-host: %s, seed %s, %s: %d of %d inputs in %d s\n", mode, seed, modules, all, total, elapsed
    split("accepted refused module-fault loader-refused worker-crash-in-host-code worker-hang-in-host-code worker-crash-undecided " \
          "module-crash-in-process module-hang-in-process host-crash host-hang host-output host-mismatch", order, " ")
    for (i = 1; i in order; i++) printf "  %-28s %d\n", order[i], n[order[i]]
    for (k in n) { known = 0; for (i = 1; i in order; i++) known = known || k == order[i]; if (!known) printf "  %-28s %d\n", k, n[k] }
    if (lines) print "module faults by line (hex numbers as 0x_, others as N):"
    for (line in faults) printf "  %7d  %s\n", faults[line], line | "sort -rn"
    close("sort -rn")
    for (i = 1; i <= f; i++) {
      split(failures[i], w, " ")
      printf "%s: input %s: %s (rebuild: gaugehost_fuzz make %s %s %s OUT.gau)\n", w[2] ~ /^host-/ ? "host failure" : "note", w[1], substr(failures[i], length(w[1]) + 2), seed, w[1], ENVIRON["moduleFolder"]
    }
    for (i = 1; i <= p; i++) print "supervisor: " problems[i]
    exit (hostFailures > 0 || p > 0 || all != total) ? 1 : 0
  }'
