# marked_processes.sh, sourced: marked_processes VARIABLE=VALUE prints the pids of the processes
# that carry that mark in their environment, which Wine hands on to every program it starts:
# all but a Wine server and its services, in case the command had to start the prefix's
# server, which stays for later programs by design.
marked_processes() {
  local environ pid
  for environ in $(grep -lzx "$1" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" |
      grep -qE 'wineserver|services\.exe|winedevice\.exe|plugplay\.exe|svchost\.exe|rpcss\.exe|wineboot\.exe' ||
      echo "$pid"
  done
}
