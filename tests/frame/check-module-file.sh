#!/usr/bin/env bash
# check-module-file.sh MODULE.gau
# Reads a built module with llvm-readobj, a PE reader independent of the build, and checks what
# the host and the loader rely on: the two data exports, no imports, relocations, a fixed
# preferred base, no symbols or unwind data, no time stamps, and little beside the resources.
set -u  # no pipefail: grep -q may close a pipe early on purpose
module=$1
name=$(basename "$module")
fail=0
problem() { echo "$name: $*" >&2; fail=1; }

headers=$(llvm-readobj --file-headers "$module") || { echo "$name: not a PE file" >&2; exit 1; }
exports=$(llvm-readobj --coff-exports "$module")
imports=$(llvm-readobj --coff-imports "$module")
sections=$(llvm-readobj --sections "$module")
relocs=$(llvm-readobj --coff-basereloc "$module")

# Exactly ImportTable @1 and Linkage @2.
listed=$(echo "$exports" | awk '/Ordinal:/{o=$2} /Name:/{print o ":" $2}' | tr '\n' ' ')
[ "$listed" = "1:ImportTable 2:Linkage " ] || problem "exports are '$listed', want '1:ImportTable 2:Linkage'"

# Ordinal base 1: the two ordinals are the address table's only two slots.
objdump -p "$module" | grep -qP '^Ordinal Base\s+1$' || problem "export ordinal base is not 1"

# The export directory names the module by its file name.
dllname=$(objdump -p "$module" | awk '/^Name /{print $NF}')
[ "$dllname" = "$name" ] || problem "export directory names '$dllname'"

# Nothing imported at all, and so no import table.
echo "$imports" | grep -q 'Import {' && problem "imports: $(echo "$imports" | grep 'Name:' | tr -s ' ')"
echo "$headers" | grep -q 'ImportTableRVA: 0x0$' || problem "has an import directory"

# Relocatable, at the one preferred base every module shares.
echo "$headers" | grep -q 'ImageBase: 0x10000000' || problem "preferred base is not 0x10000000"
echo "$headers" | grep -q 'IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE' || problem "not DYNAMIC_BASE"
echo "$headers" | grep -q 'IMAGE_DLL_CHARACTERISTICS_NX_COMPAT' || problem "not NX_COMPAT"
echo "$relocs" | grep -q 'Entry {' || problem "no base relocations"

# No symbols, no time stamps.
echo "$headers" | grep -q 'PointerToSymbolTable: 0x0$' || problem "has a symbol table"
echo "$headers" | grep -q 'TimeDateStamp: 1970-01-01 00:00:00 (0x0)' || problem "file header carries a time stamp"
objdump -p "$module" | grep -qP '^Time/Date stamp\s+0$' || problem "export directory carries a time stamp"

# Only code, records, exports, resources and relocations.
names=$(echo "$sections" | awk '/Name:/{print $2}' | tr '\n' ' ')
for s in $names; do
  case "$s" in .text|.data|.edata|.rsrc|.reloc) ;; *) problem "unexpected section $s" ;; esac
done

# No section is both writable and executable.
wx=$(echo "$sections" | awk '/Name:/{n=$2} /IMAGE_SCN_MEM_EXECUTE/{x[n]=1} /IMAGE_SCN_MEM_WRITE/{w[n]=1}
                              END{for (s in x) if (s in w) print s}')
[ -z "$wx" ] || problem "section $wx is both writable and executable"

# The file exceeds its resources by at most 4 KiB.
size=$(stat -c %s "$module")
rsrc=$(echo "$sections" | awk '/Name:/{n=$2} /RawDataSize:/{if (n==".rsrc") print $2}')
overhead=$((size - ${rsrc:-0}))
[ "$overhead" -le 4096 ] || problem "file is $size bytes, $overhead beyond its resources (at most 4096)"

[ "$fail" = 0 ] && echo "$name: ok ($size bytes, $overhead beyond resources)"
exit "$fail"
