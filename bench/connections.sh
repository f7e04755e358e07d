#!/usr/bin/env bash
# The active connections list side by side with ss inside run-isolated (nothing leaves the
# machine): a helper holds 10 000 TCP connections on 127.0.0.1 open (20 001 sockets with both
# ends and the listener) while morvane-cli connections --proto tcp and ss -tan are timed.
# Whole-command wall times, median of RUNS runs each, and their ratio; next to them the rows
# each listed, ss's written as the tool names endpoints (this computer's name for a local
# 127.0.0.1, "localhost" for a remote one, the services database's port names), so that a
# faster list that lists less, or otherwise, shows.
#   bench/connections.sh [BUILD_DIR] [RUNS]
set -euo pipefail
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
bench_enter_isolated "" "ss python3" 5 "$@"

cli=$1
runs=$2
connections=10000
out=$TMPDIR

ulimit -n "$(ulimit -Hn)"
trap bench_stop_holders EXIT
bench_hold_sockets $((connections * 2))

echo "== TCP connections list: $connections connections on 127.0.0.1, median of $runs"
morvane_ms=$(time_runs --warm-up --out "$out/morvane.txt" "$runs" "$cli" connections --proto tcp)
ss_ms=$(time_runs --warm-up --out "$out/ss.txt" "$runs" ss -tan)
echo "morvane-cli connections --proto tcp: ${morvane_ms} ms"
echo "ss -tan:                             ${ss_ms} ms"
echo "ratio connections/ss:                $(ratio "$morvane_ms" "$ss_ms")"

# The report's rows (after the column headings) as "local remote state".
awk -F'\t' '/^프로토콜\t/ { rows = 1; next } rows && NF >= 4 { print $2, $3, $4 }' \
  "$out/morvane.txt" | sort >"$out/rows-morvane"
# ss's rows named as the tool names them, through the same libc lookups.
python3 - "$out/ss.txt" <<'EOF' | sort >"$out/rows-ss"
import socket, sys
# By MIB-II tcpConnState value: the tool's names of 9 (lastAck) and 10 (closing) are swapped.
states = {"UNCONN": "CLOSED", "LISTEN": "LISTENING", "SYN-SENT": "SYN_SENT",
          "SYN-RECV": "SEN_RECEIVED", "ESTAB": "ESTABLISHED", "FIN-WAIT-1": "FIN_WAIT",
          "FIN-WAIT-2": "FIN_WAIT2", "CLOSE-WAIT": "CLOSE_WAIT", "LAST-ACK": "CLOSING",
          "CLOSING": "LAST_ACK", "TIME-WAIT": "TIME_WAIT"}
host = socket.gethostname()
services = {}
def service(port):
    if port not in services:
        try:
            services[port] = socket.getservbyport(port, "tcp")
        except OSError:
            services[port] = str(port)
    return services[port]
for line in list(open(sys.argv[1]))[1:]:
    state, _, _, local, peer = line.split()[:5]
    local_address, local_port = local.rsplit(":", 1)
    peer_address, peer_port = peer.rsplit(":", 1)
    if local_address in ("0.0.0.0", "127.0.0.1"):
        local_address = host
    if peer_address == "0.0.0.0":
        peer_port = "0"
    else:
        if peer_address == "127.0.0.1":
            peer_address = "localhost"
        peer_port = service(int(peer_port))
    print(f"{local_address}:{service(int(local_port))} {peer_address}:{peer_port} {states[state]}")
EOF
echo "rows of morvane-cli: $(wc -l <"$out/rows-morvane")"
echo "rows of ss:          $(wc -l <"$out/rows-ss")"
if cmp -s "$out/rows-morvane" "$out/rows-ss"; then
  echo "same rows"
else
  echo "ROWS DIFFER (first differences):"
  diff "$out/rows-ss" "$out/rows-morvane" | head -10 || true
fi
