#!/usr/bin/env bash
# Benchmark of the overlapped route trace and port probe, run by hand as root after building:
# quorvane-cli with --overlap (and once without it) beside nmap -sT -Pn, traceroute -I and
# mtr -r, all in one run on the same namespace hosts: six and 100 silent ports, a trace through
# a silent hop, a trace to a silent destination, and a firewalled provider's whole test.
# Prints the median wall time of each (RUNS runs, alternating) and the ratios.
# Needs nmap, traceroute and mtr-tiny (apt-get install nmap traceroute mtr-tiny).
#
#   client 10.91.1.2 — router1 — router2 (sends no time-exceeded) — server 10.91.3.2 (answers
#   ICMP, drops every TCP port) and quiet 10.91.3.3 (drops everything)
set -euo pipefail
cli=$(realpath "${1:-build/bin/quorvane-cli}")
runs=${RUNS:-5}
for tool in nmap traceroute mtr; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install nmap traceroute mtr-tiny)" >&2; exit 1; }
done
id=$$
c=qvoc$id r1=qvor1$id r2=qvor2$id s=qvos$id
home=$(mktemp -d)
cleanup() { for n in $c $r1 $r2 $s; do ip netns del "$n" 2>/dev/null || true; done; rm -rf "$home"; }
trap cleanup EXIT
for n in $c $r1 $r2 $s; do ip netns add "$n"; ip -n "$n" link set lo up; done
link() {  # ns1 addr1 ns2 addr2
  ip link add qvo$id$5a netns "$1" type veth peer name qvo$id$5b netns "$3"
  ip -n "$1" addr add "$2" dev qvo$id$5a; ip -n "$3" addr add "$4" dev qvo$id$5b
  ip -n "$1" link set qvo$id$5a up; ip -n "$3" link set qvo$id$5b up
}
link $c 10.91.1.2/24 $r1 10.91.1.1/24 x
link $r1 10.91.2.1/24 $r2 10.91.2.2/24 y
link $r2 10.91.3.1/24 $s 10.91.3.2/24 z
ip -n $s addr add 10.91.3.3/24 dev qvo${id}zb
ip -n $c route add default via 10.91.1.1
ip -n $r1 route add 10.91.3.0/24 via 10.91.2.2
ip -n $r2 route add 10.91.1.0/24 via 10.91.2.1
ip -n $s route add default via 10.91.3.1
for r in $r1 $r2; do ip netns exec "$r" sysctl -qw net.ipv4.ip_forward=1 net.ipv4.icmp_ratelimit=0; done
ip netns exec $r2 nft add table inet b
ip netns exec $r2 nft add chain inet b output '{ type filter hook output priority 0; }'
ip netns exec $r2 nft add rule inet b output icmp type time-exceeded drop
ip netns exec $s nft add table inet b
ip netns exec $s nft add chain inet b input '{ type filter hook input priority 0; }'
ip netns exec $s nft add rule inet b input ip protocol tcp drop
ip netns exec $s nft add rule inet b input ip daddr 10.91.3.3 drop
server=10.91.3.2 quiet=10.91.3.3

now_us() { echo $(( $(date +%s%N) / 1000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
in_client() { ip netns exec $c env QUORVANE_HOME="$home" XDG_CONFIG_HOME="$home" "$@" >/dev/null 2>&1 || true; }
time_us() { local t0; t0=$(now_us); in_client "$@"; echo $(( $(now_us) - t0 )); }
# case name, then commands separated by "--": prints one line with each command's median.
compare() {
  local name=$1; shift
  local -a cmds=(); local cur=""
  for arg in "$@"; do
    if [ "$arg" = "--" ]; then cmds+=("$cur"); cur=""; else cur+="${cur:+ }$arg"; fi
  done
  cmds+=("$cur")
  local -a medians=()
  for cmd in "${cmds[@]}"; do
    local -a samples=()
    # shellcheck disable=SC2086
    for _ in $(seq "$runs"); do samples+=($(time_us $cmd)); done
    medians+=($(printf '%s\n' "${samples[@]}" | median))
  done
  printf '%s\n' "$name"
  for i in "${!cmds[@]}"; do
    awk -v c="$(shown "${cmds[$i]}")" -v m="${medians[$i]}" -v base="${medians[0]}" 'BEGIN {
      if (base == m) printf "  %8.3f s   %s\n", m / 1e6, c
      else printf "  %8.3f s   %-44s ratio %.3g\n", m / 1e6, c, base / m }'
  done
}
shown() { local s=${1//$cli/quorvane-cli}; s=${s//$hundred/7001..7100}; echo "${s//$six/7001..7006}"; }
once() {  # name command...: one run, for the slow one-at-a-time baselines
  local name=$1; shift
  printf '  %8.3f s   %s (one at a time, one run)\n' "$(awk -v u="$(time_us "$@")" 'BEGIN { print u / 1e6 }')" "$(shown "$*")"
}

hundred=$(seq -s ' ' 7001 7100); six=$(seq -s ' ' 7001 7006)
echo "medians of $runs runs; ratio: quorvane-cli --overlap's median over that command's"
compare "six silent ports" "$cli" ports $server $six --overlap -- nmap -sT -Pn -n -p 7001-7006 $server
once six "$cli" ports $server $six
compare "100 silent ports" "$cli" ports $server $hundred --overlap -- nmap -sT -Pn -n -p 7001-7100 $server
compare "trace through a silent hop" "$cli" trace $server --overlap -- traceroute -I -n $server -- mtr -r -n $server
once silent-hop "$cli" trace $server
compare "trace to a silent destination" "$cli" trace $quiet --overlap -- traceroute -I -n $quiet -- mtr -r -n $quiet
once silent-destination "$cli" trace $quiet
compare "a firewalled provider's whole test" "$cli" test $server --overlap --on-error continue
once firewalled "$cli" test $server --on-error continue
