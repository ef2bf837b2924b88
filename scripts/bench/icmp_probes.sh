#!/usr/bin/env bash
# Benchmarks of the ICMP probes, run by hand as root (it makes network namespaces):
#  1. pathchar to 127.0.0.1 against `ping -f -c 1440 127.0.0.1`: the same number of requests, one
#     after another, alternating runs, median wall times and their ratio;
#  2. what waiting costs: a ping of a silent host, CPU time (user + sys) per second waited.
# Traffic stays inside namespaces that this script makes. Needs iputils-ping and nftables.
set -euo pipefail
cli=${1:-build/bin/quorvane-cli}
runs=${RUNS:-15}
ns=qvbench$$; silent=qvbenchs$$
cleanup() { ip netns del "$ns" 2>/dev/null || true; ip netns del "$silent" 2>/dev/null || true; }
trap cleanup EXIT
ip netns add "$ns"; ip netns add "$silent"
ip -n "$ns" link set lo up
ip link add qvb0 netns "$ns" type veth peer name qvb1 netns "$silent"
ip -n "$ns" addr add 10.74.0.1/24 dev qvb0; ip -n "$ns" link set qvb0 up
ip -n "$silent" addr add 10.74.0.2/24 dev qvb1; ip -n "$silent" link set qvb1 up
ip netns exec "$silent" nft 'add table inet t; add chain inet t in { type filter hook input priority 0; }; add rule inet t in ip protocol icmp drop'
in_ns() { ip netns exec "$ns" "$@"; }

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours=(); theirs=()
for _ in $(seq "$runs"); do
  t0=$(now_ns); in_ns "$cli" pathchar 127.0.0.1 >/dev/null; t1=$(now_ns)
  in_ns ping -q -f -c 1440 127.0.0.1 >/dev/null; t2=$(now_ns)
  ours+=($(( (t1 - t0) / 1000 ))); theirs+=($(( (t2 - t1) / 1000 )))
done
a=$(printf '%s\n' "${ours[@]}" | median); b=$(printf '%s\n' "${theirs[@]}" | median)
echo "pathchar 127.0.0.1 (1440 requests): median ${a} us over $runs runs"
echo "ping -f -c 1440 127.0.0.1:          median ${b} us over $runs runs"
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio pathchar / ping: %.2f\n", a / b }'

count=${WAIT_COUNT:-5}
TIMEFORMAT='%R %U %S'
read -r real user sys < <( { time in_ns "$cli" ping 10.74.0.2 --count "$count" --timeout 1000 >/dev/null; } 2>&1 )
awk -v r="$real" -v u="$user" -v s="$sys" -v n="$count" 'BEGIN {
  printf "ping of a silent host: %d requests, %.2f s waited, %.4f s CPU (user+sys): %.2f ms CPU per second waited\n",
         n, r, u + s, (u + s) * 1000 / r }'
