#!/usr/bin/env bash
# The probes over IPv6 beside their IPv4 selves, each against a peer tool, in one run on the same
# namespace hosts: client — router — server, dual-stack, the router forwarding both families
# without ICMP rate limits, the server listening on port 80 and refusing 81 to 89. Run by hand as
# root; it makes and removes its own namespaces, and traffic stays inside them. Needs
# iputils-ping, traceroute, nmap and python3 (apt-get install iputils-ping traceroute nmap).
#
# For each family and case: the median wall time of RUNS alternating runs (default 11) of ours
# and of the peer's, and their ratio (ours / peer); the last column compares the two families'
# ratios (IPv6's over IPv4's), which should be about 1.
#   echo:       quorvane-cli ping --count 1440   beside  ping -f -c 1440 (one request at a time both)
#   series:     quorvane-cli pathchar            beside  ping -f -c 1440 -s 1000
#   trace:      quorvane-cli trace --probes 1    beside  traceroute -I -n -q 1 -N 1
#   ports:      quorvane-cli ports (10 ports)    beside  nmap -sT -Pn -n (the same ports)
set -euo pipefail
cli=$(realpath "${1:-build/bin/quorvane-cli}")
runs=${RUNS:-11}
for tool in ping traceroute nmap python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
c=qv6bc$$; r=qv6br$$; s=qv6bs$$
cleanup() {
  [ -n "${listener:-}" ] && kill "$listener" 2>/dev/null || true
  for n in "$c" "$r" "$s"; do ip netns del "$n" 2>/dev/null || true; done
}
trap cleanup EXIT
for n in "$c" "$r" "$s"; do
  ip netns add "$n"; ip -n "$n" link set lo up
  ip netns exec "$n" sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0
done
ip link add qv6a netns "$c" type veth peer name qv6b netns "$r"
ip link add qv6c netns "$r" type veth peer name qv6d netns "$s"
ip -n "$c" addr add 10.77.1.2/24 dev qv6a; ip -n "$c" addr add fd77:1::2/64 dev qv6a nodad
ip -n "$r" addr add 10.77.1.1/24 dev qv6b; ip -n "$r" addr add fd77:1::1/64 dev qv6b nodad
ip -n "$r" addr add 10.77.2.1/24 dev qv6c; ip -n "$r" addr add fd77:2::1/64 dev qv6c nodad
ip -n "$s" addr add 10.77.2.2/24 dev qv6d; ip -n "$s" addr add fd77:2::2/64 dev qv6d nodad
for pair in "$c qv6a" "$r qv6b" "$r qv6c" "$s qv6d"; do set -- $pair; ip -n "$1" link set "$2" up; done
ip -n "$c" route add default via 10.77.1.1; ip -n "$c" -6 route add default via fd77:1::1
ip -n "$s" route add default via 10.77.2.1; ip -n "$s" -6 route add default via fd77:2::1
ip netns exec "$r" sysctl -qw net.ipv4.ip_forward=1 net.ipv6.conf.all.forwarding=1 \
  net.ipv4.icmp_ratelimit=0 net.ipv6.icmp.ratelimit=0
ip netns exec "$s" sysctl -qw net.ipv4.icmp_ratelimit=0 net.ipv6.icmp.ratelimit=0
ip netns exec "$s" python3 -c '
import socket, time
for family, address in ((socket.AF_INET, "10.77.2.2"), (socket.AF_INET6, "fd77:2::2")):
    s = socket.socket(family); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if family == socket.AF_INET6: s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    s.bind((address, 80)); s.listen(512); globals()["keep" + str(family)] = s
time.sleep(100000)' &
listener=$!
# Neighbour discovery settles before anything is timed.
ip netns exec "$c" ping -c 2 -W 2 10.77.2.2 >/dev/null; ip netns exec "$c" ping -6 -c 2 -W 2 fd77:2::2 >/dev/null

# BENCH_LOG=FILE keeps every command's output there, to see that each did its work.
in_c() { ip netns exec "$c" "$@" >>"${BENCH_LOG:-/dev/null}" 2>&1 || true; }
now_us() { echo $(( $(date +%s%N) / 1000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ports=(80 81 82 83 84 85 86 87 88 89)
portlist=$(IFS=,; echo "${ports[*]}")

# time_pair NAME "OURS..." "THEIRS..." -> prints "ours theirs" medians in microseconds
time_pair() {
  local ours=() theirs=() t0 t1 t2
  for _ in $(seq "$runs"); do
    t0=$(now_us); eval "in_c $1"; t1=$(now_us); eval "in_c $2"; t2=$(now_us)
    ours+=($((t1 - t0))); theirs+=($((t2 - t1)))
  done
  echo "$(printf '%s\n' "${ours[@]}" | median) $(printf '%s\n' "${theirs[@]}" | median)"
}

printf '%-8s %-6s %12s %12s %8s\n' case family "ours (ms)" "peer (ms)" ratio
declare -A ratio
for case in echo series trace ports; do
  for family in 4 6; do
    if [ "$family" = 4 ]; then host=10.77.2.2; else host=fd77:2::2; fi
    case $case in
      echo)   ours="$cli ping -$family $host --count 1440 --timeout 1000"; theirs="ping -$family -q -f -c 1440 $host" ;;
      series) ours="$cli pathchar -$family $host"; theirs="ping -$family -q -f -c 1440 -s 1000 $host" ;;
      trace)  ours="$cli trace -$family $host --probes 1"; theirs="traceroute -$family -I -n -q 1 -N 1 $host" ;;
      ports)  ours="$cli ports -$family $host ${ports[*]} --timeout 1000"; theirs="nmap -$family -sT -Pn -n -p $portlist $host" ;;
    esac
    [ "$family" = 4 ] && theirs=${theirs/ping -4 /ping } && theirs=${theirs/nmap -4 /nmap }
    read -r a b < <(time_pair "$ours" "$theirs")
    ratio[$case$family]=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')
    printf '%-8s IPv%-3s %12.1f %12.1f %8s\n' "$case" "$family" "$(awk -v a="$a" 'BEGIN{print a/1000}')" \
      "$(awk -v b="$b" 'BEGIN{print b/1000}')" "${ratio[$case$family]}"
  done
  awk -v f="${ratio[${case}4]}" -v s="${ratio[${case}6]}" -v n="$case" \
    'BEGIN { printf "%-8s IPv6 ratio / IPv4 ratio: %.2f\n", n, s / f }'
done
