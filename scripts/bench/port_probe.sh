#!/usr/bin/env bash
# Benchmark of the port probe, run by hand as root after building: per-port cost for open and for
# closed ports on loopback, side by side with `nmap -sT -Pn` on the same ports in the same run.
# Everything happens on the loopback of a namespace that this script makes. Needs nmap, python3.
set -euo pipefail
cli=$(realpath "${1:-build/bin/quorvane-cli}")
count=${PORTS:-100}; runs=${RUNS:-9}
first_open=20000; first_closed=30000
ns=qvportbench$$
cleanup() { ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null || true; ip netns del "$ns" 2>/dev/null || true; }
trap cleanup EXIT
ip netns add "$ns"; ip -n "$ns" link set lo up
ip netns exec "$ns" python3 -c '
import socket, sys, time
first, count = int(sys.argv[1]), int(sys.argv[2])
held = []
for port in range(first, first + count):
    s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port)); s.listen(1024); held.append(s)
time.sleep(3600)' "$first_open" "$count" &
sleep 1

now_us() { echo $(( $(date +%s%N) / 1000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {  # kind first: prints the median microseconds of ours and of nmap
  local first=$1 last=$(( $1 + count - 1 )) ours=() theirs=() t0 t1 t2
  local list; list=$(seq -s ' ' "$first" "$last")
  for _ in $(seq "$runs"); do
    t0=$(now_us); ip netns exec "$ns" "$cli" ports 127.0.0.1 $list --timeout 3000 >/dev/null; t1=$(now_us)
    ip netns exec "$ns" nmap -sT -Pn -n -p "$first-$last" 127.0.0.1 >/dev/null; t2=$(now_us)
    ours+=($(( t1 - t0 ))); theirs+=($(( t2 - t1 )))
  done
  echo "$(printf '%s\n' "${ours[@]}" | median) $(printf '%s\n' "${theirs[@]}" | median)"
}
report() {
  awk -v kind="$1" -v a="$2" -v b="$3" -v n="$count" 'BEGIN {
    printf "%-6s ports x%d: quorvane-cli %7.0f us (%5.1f us/port, sequential)   nmap -sT -Pn %7.0f us (%5.1f us/port)   ratio %.2f\n",
           kind, n, a, a / n, b, b / n, a / b }'
}
read -r a b < <(measure "$first_open"); report open "$a" "$b"
read -r a b < <(measure "$first_closed"); report closed "$a" "$b"
