#!/usr/bin/env bash
# Benchmark of the test engine, run by hand as root after building, against a test host in a
# namespace whose every streaming port answers at once:
# - whole `quorvane-cli test HOST` processes, alternating with processes that run only the same
#   probes (`engine_bench --probes HOST`); the medians of RUNS runs of each (default 11) and
#   their ratio, which should stay at 1.2 or below;
# - a run over 20 providers: the engine's own overhead per provider (the run's time minus what
#   the same probes take when run directly in one process: bench/engine_bench.cpp) and the peak
#   memory of such a run through quorvane-cli.
# Needs python3 and GNU time.
set -euo pipefail
cli=$(realpath "${1:-build/bin/quorvane-cli}")  # engine_bench is expected beside it
count=${PROVIDERS:-20}
ns=qvrunbench$$; srv=qvrunbenchs$$; home=$(mktemp -d)
cleanup() { ip netns pids "$srv" 2>/dev/null | xargs -r kill 2>/dev/null || true
            ip netns del "$ns" 2>/dev/null || true; ip netns del "$srv" 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT
ip netns add "$ns"; ip netns add "$srv"
ip -n "$ns" link set lo up; ip -n "$srv" link set lo up
ip link add qvr0 netns "$ns" type veth peer name qvr1 netns "$srv"
ip -n "$ns" addr add 10.82.0.1/24 dev qvr0; ip -n "$ns" link set qvr0 up
ip -n "$srv" addr add 10.82.0.2/24 dev qvr1; ip -n "$srv" link set qvr1 up
ip netns exec "$srv" python3 -c '
import socket, time
held = []
for port in (80, 554, 1755, 1935, 6060, 7070):
    s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("10.82.0.2", port)); s.listen(1024); held.append(s)
time.sleep(3600)' &
sleep 1

{
  printf '<root bandwidth="128">'
  for i in $(seq "$count"); do
    printf '<provider name="bench %d" ip="10.82.0.2" flash="1" qt="1" real="1" winmedia="1" chk_flash="1" chk_qt="1" chk_real="1" chk_winmedia="1" chk_self="1" editable="1"/>' "$i"
  done
  printf '</root>'
} > "$home/data.xml"
export QUORVANE_HOME=$home XDG_CONFIG_HOME=$home

bench=$(dirname "$cli")/engine_bench
# Both kinds of process are started from one timer inside the namespace, one after the other.
ip netns exec "$ns" python3 - "$cli" "$bench" "${RUNS:-11}" <<'EOF'
import statistics, subprocess, sys, time
cli, bench, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
def wall_ms(argv):
    start = time.perf_counter_ns()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter_ns() - start) / 1e6
whole, probes = [], []
for _ in range(runs):
    whole.append(wall_ms([cli, "test", "10.82.0.2", "--on-error", "continue"]))
    probes.append(wall_ms([bench, "--probes", "10.82.0.2"]))
w, p = statistics.median(whole), statistics.median(probes)
print(f"quorvane-cli test of one fast host: median {w:.1f} ms; its probes alone: median {p:.1f} ms "
      f"({runs} runs each); ratio {w / p:.2f}")
EOF

ip netns exec "$ns" "$bench" 10.82.0.2 "$count"
/usr/bin/time -f '%M' -o "$home/peak" ip netns exec "$ns" "$cli" test --selected --on-error continue >/dev/null || true
echo "quorvane-cli test --selected over $count providers: peak resident memory $(cat "$home/peak") KiB"
