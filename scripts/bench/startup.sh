#!/usr/bin/env bash
# Start-up cost of quorvane-cli beside traceroute, run by hand as root (it makes network
# namespaces): `--help` of each, and a trace of three hops inside namespaces that this script
# makes (a client, two routers, a host), one request per hop. Needs hyperfine and traceroute.
set -euo pipefail
cli=$(realpath "${1:-build/bin/quorvane-cli}")
runs=${RUNS:-200}
p=qvsu$$
names=("${p}c" "${p}r1" "${p}r2" "${p}h")
cleanup() { for n in "${names[@]}"; do ip netns del "$n" 2>/dev/null || true; done; }
trap cleanup EXIT
for n in "${names[@]}"; do ip netns add "$n"; ip -n "$n" link set lo up; done
# c 10.75.1.1 - 10.75.1.2 r1 10.75.2.1 - 10.75.2.2 r2 10.75.3.1 - 10.75.3.2 h
link() {  # link A addrA B addrB
  ip link add "$p$5a" netns "$1" type veth peer name "$p$5b" netns "$3"
  ip -n "$1" addr add "$2/24" dev "$p$5a"; ip -n "$1" link set "$p$5a" up
  ip -n "$3" addr add "$4/24" dev "$p$5b"; ip -n "$3" link set "$p$5b" up
}
link "${p}c" 10.75.1.1 "${p}r1" 10.75.1.2 1
link "${p}r1" 10.75.2.1 "${p}r2" 10.75.2.2 2
link "${p}r2" 10.75.3.1 "${p}h" 10.75.3.2 3
for r in "${p}r1" "${p}r2"; do ip netns exec "$r" sysctl -qw net.ipv4.ip_forward=1; done
# Many runs in a row: the routers must not hold back their time-exceeded answers.
for n in "${names[@]}"; do ip netns exec "$n" sysctl -qw net.ipv4.icmp_ratelimit=0; done
ip -n "${p}c" route add default via 10.75.1.2
ip -n "${p}r1" route add 10.75.3.0/24 via 10.75.2.2
ip -n "${p}r2" route add 10.75.1.0/24 via 10.75.2.1
ip -n "${p}h" route add default via 10.75.3.1
in_c="ip netns exec ${p}c"
echo "libraries quorvane-cli loads: $(ldd "$cli" | awk '{print $1}' | grep -v vdso | tr '\n' ' ')"
hyperfine -N --style basic --warmup 20 --runs "$runs" \
  "$cli --help" "traceroute --help" \
  "$in_c $cli trace 10.75.3.2 --probes 1 --max-hops 5" "$in_c traceroute -I -n -q 1 -m 5 10.75.3.2"
