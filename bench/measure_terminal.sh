#!/usr/bin/env bash
# What a program on the real terminal backend costs while it waits for keys: runs it in
# a pseudo-terminal (script(1)) with no key typed, and reads from /proc the CPU time and
# voluntary context switches over the idle period, and the peak memory.
#
# Run by hand, on a Release build:
#   [SETTLE_SECONDS=1] bench/measure_terminal.sh build-release/tests/terminal_probe [seconds] [keys-to-end]
# The keys that end the program are typed at the end (default: x, the probe's).
set -euo pipefail

binary=${1:?usage: $0 BINARY [SECONDS] [KEYS-TO-END]}
seconds=${2:-10}
endKeys=${3:-x}
settle=${SETTLE_SECONDS:-1}  # start-up is not idle: measuring begins this long after the start

work=$(mktemp -d)
pid=""
finish() {  # also on a failed run: the program started here does not outlive it
  if [[ -n $pid && -d /proc/$pid ]]; then kill -TERM "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT
mkfifo "$work/keys"

# The keyboard is the fifo, held open here so that the program sees no end of input.
script -qfec "$binary" /dev/null <"$work/keys" >"$work/screen" 2>&1 &
scriptPid=$!
exec 3>"$work/keys"

# The measured process: the descendant of script(1) that runs the binary.
name=$(basename "$binary")
statFields() {  # the fields after the command name in /proc/PID/stat
  local line
  read -r line <"/proc/$1/stat" 2>/dev/null || return 1
  echo "${line##*) }"
}
descendsFromScript() {
  local p=$1 f
  while [[ $p -gt 1 ]]; do
    f=($(statFields "$p")) || return 1
    p=${f[1]}
    [[ $p == "$scriptPid" ]] && return 0
  done
  return 1
}
for _ in $(seq 50); do
  for stat in /proc/[0-9]*/stat; do
    p=${stat#/proc/}; p=${p%/stat}
    comm=$(cat "/proc/$p/comm" 2>/dev/null) || continue
    if [[ $comm == "${name:0:15}" ]] && descendsFromScript "$p"; then pid=$p; break 2; fi
  done
  sleep 0.1
done
[[ -n $pid ]] || { echo "the program did not start" >&2; exit 1; }

cpuTicks() {  # utime + stime, in clock ticks
  local f
  f=($(statFields "$1"))
  echo $((f[11] + f[12]))
}
cpuNs() { local ns _; read -r ns _ <"/proc/$1/schedstat"; echo "$ns"; }
statusField() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

sleep "$settle"
ticks0=$(cpuTicks "$pid"); ns0=$(cpuNs "$pid"); switches0=$(statusField "$pid" voluntary_ctxt_switches)
involuntary0=$(statusField "$pid" nonvoluntary_ctxt_switches)
sleep "$seconds"
ticks1=$(cpuTicks "$pid"); ns1=$(cpuNs "$pid"); switches1=$(statusField "$pid" voluntary_ctxt_switches)
involuntary1=$(statusField "$pid" nonvoluntary_ctxt_switches)
hwm=$(statusField "$pid" VmHWM)

printf '%s' "$endKeys" >&3
for _ in $(seq 50); do [[ -d /proc/$pid ]] || break; sleep 0.1; done
if [[ -d /proc/$pid ]]; then kill -TERM "$pid"; fi  # the keys did not end it
exec 3>&-
wait "$scriptPid" || true

hz=$(getconf CLK_TCK)
echo "program:                       $binary"
echo "idle period:                   ${seconds} s"
echo "CPU time (utime+stime):        $((ticks1 - ticks0)) ticks of 1/${hz} s"
awk -v d=$((ns1 - ns0)) -v s="$seconds" \
  'BEGIN { printf "CPU time (schedstat):          %.3f ms = %.5f%% of one core\n", d / 1e6, d / 1e7 / s }'
echo "voluntary context switches:    $((switches1 - switches0))"
echo "involuntary context switches:  $((involuntary1 - involuntary0))"
echo "peak memory (VmHWM):           ${hwm} kB"
