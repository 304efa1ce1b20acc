# module_file.sh, sourced by the shell checks that damage a copy of a built module: reading and
# writing its little-endian fields, and finding an RVA's bytes through its own section table.
# word FILE OFFSET and half FILE OFFSET print the 32- and 16-bit value at OFFSET, in decimal.
# file_offset FILE RVA prints the file offset of RVA, through the section whose file bytes hold
# it, and fails when none does. code_bytes FILE RVA COUNT prints COUNT bytes at RVA as one line of
# two-digit hex numbers, each followed by a space. put FILE OFFSET VALUE SIZE writes the 2- or
# 4-byte VALUE at OFFSET.

word() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
half() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }

file_offset() {
  local file=$1 rva=$2 nt sections table i header start raw
  nt=$(word "$file" 60)                                     # IMAGE_DOS_HEADER.e_lfanew
  sections=$(half "$file" $((nt + 6)))                       # FileHeader.NumberOfSections
  table=$((nt + 24 + $(half "$file" $((nt + 20)))))          # + SizeOfOptionalHeader
  for ((i = 0; i < sections; i++)); do
    header=$((table + 40 * i))
    start=$(word "$file" $((header + 12))) raw=$(word "$file" $((header + 16)))  # VirtualAddress, SizeOfRawData
    if [ "$rva" -ge "$start" ] && [ "$rva" -lt $((start + raw)) ]; then
      echo $(($(word "$file" $((header + 20))) + rva - start))  # PointerToRawData
      return 0
    fi
  done
  echo "$file: RVA $(printf '0x%X' "$rva") lies in no section's file bytes" >&2
  return 1
}

code_bytes() {
  local at
  at=$(file_offset "$1" "$2") || return 1
  od -An -tx1 -v -j"$at" -N"$3" "$1" | tr -s ' \n' ' ' | sed 's/^ //'
}

put() {
  local bytes
  if [ "$4" = 2 ]; then bytes=$(printf '\\x%02x\\x%02x' $(($3 & 255)) $(($3 >> 8 & 255)))
  else bytes=$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $(($3 >> 8 & 255)) $(($3 >> 16 & 255)) $(($3 >> 24 & 255)))
  fi
  # shellcheck disable=SC2059
  printf "$bytes" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
