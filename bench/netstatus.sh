#!/usr/bin/env bash
# The three network status commands side by side with iproute2 inside run-isolated (nothing
# leaves the machine): morvane-cli connections --proto tcp against ss -tan with 10 000 and
# 100 000 TCP sockets open, netstat against nstat -az idle and with 100 000 sockets, routes
# against ip route idle, with 10 000 routes and with 100 000 sockets. Whole-command wall times
# (median of RUNS runs each, after one untimed run), their ratio, each command's peak memory
# (maximum resident set of one run) and, for the lists, the rows each printed.
# The sockets are held by helper processes on 127.0.0.1, each pair of them (the connecting
# and the accepting end) holding at most 20 000 of them, below a hard limit of open files of
# 20 000 a process.
#   bench/netstatus.sh [BUILD_DIR] [RUNS]
set -euo pipefail
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
bench_enter_isolated "" "ss nstat ip python3 /usr/bin/time" 5 "$@"

cli=$1
runs=$2
out=$TMPDIR
trap bench_stop_holders EXIT

ulimit -n "$(ulimit -Hn)"
# Room for 100 000 connections' client ports.
sysctl -qw net.ipv4.ip_local_port_range="1024 65000"

# Peak memory of one run, in KiB.
peak_kib() {
  /usr/bin/time -f %M -o "$out/time.txt" "$@" >/dev/null
  cat "$out/time.txt"
}

# compare LABEL "MORVANE COMMAND" "PEER COMMAND": one line of times, ratio and peak memory.
compare() {
  local label=$1 ours=$2 peer=$3 our_ms peer_ms
  # shellcheck disable=SC2086  # the commands are words
  our_ms=$(time_runs --warm-up --out "$out/ours.txt" "$runs" $ours)
  # shellcheck disable=SC2086
  peer_ms=$(time_runs --warm-up --out "$out/peer.txt" "$runs" $peer)
  # shellcheck disable=SC2086
  printf '%-44s %8s ms %8s ms  %5s x  %8s KiB %8s KiB\n' "$label" "$our_ms" "$peer_ms" \
    "$(ratio "$our_ms" "$peer_ms")" "$(peak_kib $ours)" "$(peak_kib $peer)"
}

tcp_rows() { grep -c $'^TCP\t' "$out/ours.txt" || true; }

echo "median of $runs runs each; peak memory (maximum resident set) of one run"
printf '%-44s %11s %11s  %7s  %12s %12s\n' "" "morvane-cli" "peer" "ratio" "morvane-cli" \
  "peer"
compare "netstat | nstat -az, idle" "$cli netstat" "nstat -az"
compare "routes | ip route, idle" "$cli routes" "ip route"

# 10 000 routes on loopback, in the main table.
awk 'BEGIN { for (i = 0; i < 10000; i++) printf "route add 10.%d.%d.0/24 dev lo\n", int(i / 256), i % 256 }' \
  >"$out/routes.batch"
ip -batch "$out/routes.batch"
compare "routes | ip route, 10 000 routes" "$cli routes" "ip route"
echo "  rows: morvane-cli $(grep -c $'^10\\.' "$out/ours.txt"), ip route $(grep -c '^10\.' "$out/peer.txt")"
ip route flush root 10.0.0.0/8

bench_hold_sockets 10000
compare "connections | ss -tan, $(ss -Htan | wc -l) sockets" "$cli connections --proto tcp" \
  "ss -tan"
echo "  rows: morvane-cli $(tcp_rows), ss $(($(wc -l <"$out/peer.txt") - 1))"

for _ in 1 2 3 4 5; do bench_hold_sockets 18000; done
compare "connections | ss -tan, $(ss -Htan | wc -l) sockets" "$cli connections --proto tcp" \
  "ss -tan"
echo "  rows: morvane-cli $(tcp_rows), ss $(($(wc -l <"$out/peer.txt") - 1))"
compare "netstat | nstat -az, $(ss -Htan | wc -l) sockets" "$cli netstat" "nstat -az"
compare "routes | ip route, $(ss -Htan | wc -l) sockets" "$cli routes" "ip route"
