#!/usr/bin/env bash
# The scanners side by side with nmap inside run-isolated --peers --topology --dns (nothing
# leaves the machine). Whole-command wall times, median of RUNS runs each, and their ratio;
# next to them what each tool found, so that a faster scan that finds less shows.
#   bench/scan.sh [BUILD_DIR] [RUNS]
# - port scan: every TCP port of 127.0.0.1 (fingerd listens on 79), morvane-cli portscan
#   --parallel 512 --timeout 2 against nmap -sT; also the one-at-a-time scan.
# - UDP, closed ports: UDP ports 1-1000 of 127.0.0.1, where nothing listens over UDP: every
#   probe is refused (ICMP port unreachable), as far as the kernel's ICMP rate limit lets it
#   answer. morvane-cli portscan --type udp one at a time and --parallel 64 against nmap -sU.
# - silent /24: port 80 of 198.51.100.0/24 behind the router, where every address but the
#   server's (.1 to .3, one of them listening on 80) and the router's (.254) is silent: the
#   router holds a neighbour entry nobody answers for. portscan --parallel 256 --timeout 2
#   against nmap -sT -Pn -p80.
# - ping scan: 203.0.113.0/24, 8 addresses answer and 248 are silent; pingscan --parallel
#   256 --timeout 1 --delay 0 against nmap -sn -n.
# - name scan: 127.0.10.0/24, whose reverse zone nsd serves on 127.0.0.4 (4 names);
#   namescan --parallel 256 and one at a time against nmap -sL --dns-servers 127.0.0.4.
set -euo pipefail
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
bench_enter_isolated "--peers --topology --dns" "nmap python3" 3 "$@"

cli=$1
runs=$2

# The rows of a morvane-cli report: the lines after its column headings (first cell " # ",
# " 주소" or "IP 번호").
report_rows() { awk '/^( # |IP 번호| 주소)\t/ { rows = 1; next } rows'; }
# "address:port" of the open ports of a portscan report and of nmap's normal output.
morvane_ports() { report_rows <"$1" | awk -F'\t' '{ gsub(/ /, "", $1); gsub(/ /, "", $2); print $1 ":" $2 }'; }
nmap_ports() {
  awk '/^Nmap scan report for/ { host = $NF; gsub(/[()]/, "", host) }
    $2 == "open" { split($1, p, "/"); print host ":" p[1] }' "$1"
}
compare() {  # LABEL_A FILE_A LABEL_B FILE_B: counts, and whether the lists agree
  local a b
  a=$(sort "$2" | tr '\n' ' ')
  b=$(sort "$4" | tr '\n' ' ')
  echo "found by $1: $(wc -l <"$2") [${a% }]"
  echo "found by $3: $(wc -l <"$4") [${b% }]"
  if [ "$a" = "$b" ]; then echo "same findings"; else echo "FINDINGS DIFFER"; fi
}
out=$TMPDIR

echo "== port scan: TCP 1-65535 of 127.0.0.1, median of $runs"
scan_ms=$(time_runs --out "$out/scan.txt" "$runs" "$cli" portscan --parallel 512 --timeout 2 \
  --start-port 1 --end-port 65535 127.0.0.1)
serial_ms=$(time_runs --out "$out/serial.txt" "$runs" "$cli" portscan --timeout 2 --start-port 1 \
  --end-port 65535 127.0.0.1)
nmap_ms=$(time_runs --out "$out/nmap.txt" "$runs" nmap -sT -n -p1-65535 127.0.0.1)
echo "morvane-cli portscan --parallel 512: ${scan_ms} ms"
echo "morvane-cli portscan (one at a time): ${serial_ms} ms"
echo "nmap -sT:                            ${nmap_ms} ms"
echo "ratio portscan --parallel 512/nmap:  $(ratio "$scan_ms" "$nmap_ms")"
morvane_ports "$out/scan.txt" >"$out/found-morvane"
nmap_ports "$out/nmap.txt" >"$out/found-nmap"
compare "morvane-cli" "$out/found-morvane" "nmap" "$out/found-nmap"

echo
echo "== UDP, closed ports: UDP 1-1000 of 127.0.0.1, median of $runs"
scan_ms=$(time_runs --out "$out/scan.txt" "$runs" "$cli" portscan --type udp --start-port 1 \
  --end-port 1000 127.0.0.1)
parallel_ms=$(time_runs --out "$out/parallel.txt" "$runs" "$cli" portscan --type udp \
  --parallel 64 --start-port 1 --end-port 1000 127.0.0.1)
nmap_ms=$(time_runs --out "$out/nmap.txt" "$runs" nmap -sU -n -p1-1000 127.0.0.1)
echo "morvane-cli portscan --type udp (one at a time): ${scan_ms} ms"
echo "morvane-cli portscan --type udp --parallel 64:   ${parallel_ms} ms"
echo "nmap -sU:                                        ${nmap_ms} ms"
echo "ratio portscan (one at a time)/nmap:             $(ratio "$scan_ms" "$nmap_ms")"
echo "ratio portscan --parallel 64/nmap:               $(ratio "$parallel_ms" "$nmap_ms")"
morvane_ports "$out/scan.txt" >"$out/found-morvane"
nmap_ports "$out/nmap.txt" >"$out/found-nmap"
compare "morvane-cli" "$out/found-morvane" "nmap" "$out/found-nmap"
echo "nmap: $(grep -Eo '[0-9]+ closed udp ports' "$out/nmap.txt" || echo "no closed ports")"

echo
echo "== silent /24: TCP port 80 of 198.51.100.0/24, median of $runs"
for i in $(seq 0 255); do
  case $i in 1 | 2 | 3 | 254) continue ;; esac
  ip -n mv-router neigh replace "198.51.100.$i" lladdr 02:00:00:00:00:01 dev mv-server nud permanent
done
ip netns exec mv-server python3 -c '
import socket, time
s = socket.socket()
s.bind(("198.51.100.2", 80))
s.listen(64)
time.sleep(3600)
' &
listener=$!
trap 'kill $listener 2>/dev/null || true' EXIT
sleep 0.5
scan_ms=$(time_runs --out "$out/scan.txt" "$runs" "$cli" portscan --parallel 256 --timeout 2 \
  --start-port 80 --end-port 80 198.51.100.0 198.51.100.255)
nmap_ms=$(time_runs --out "$out/nmap.txt" "$runs" nmap -sT -Pn -n -p80 198.51.100.0/24)
echo "morvane-cli portscan --parallel 256: ${scan_ms} ms"
echo "nmap -sT -Pn:                        ${nmap_ms} ms"
echo "ratio portscan/nmap:                 $(ratio "$scan_ms" "$nmap_ms")"
morvane_ports "$out/scan.txt" >"$out/found-morvane"
nmap_ports "$out/nmap.txt" >"$out/found-nmap"
compare "morvane-cli" "$out/found-morvane" "nmap" "$out/found-nmap"
echo "nmap: $(grep -c '^80/tcp  *filtered' "$out/nmap.txt") filtered, $(grep -c '^80/tcp  *closed' "$out/nmap.txt") closed"

echo
echo "== ping scan: 203.0.113.0/24, 8 answering, 248 silent, median of $runs"
# The whole /24 to the server, which holds .1 to .8 and drops the rest.
ip -n mv-router route replace 203.0.113.128/25 via 198.51.100.1
scan_ms=$(time_runs --out "$out/scan.txt" "$runs" "$cli" pingscan --parallel 256 --timeout 1 \
  --delay 0 203.0.113.0 203.0.113.255)
nmap_ms=$(time_runs --out "$out/nmap.txt" "$runs" nmap -sn -n 203.0.113.0/24)
echo "morvane-cli pingscan --parallel 256: ${scan_ms} ms"
echo "nmap -sn:                            ${nmap_ms} ms"
echo "ratio pingscan/nmap:                 $(ratio "$scan_ms" "$nmap_ms")"
report_rows <"$out/scan.txt" | awk -F'\t' '$5 != "" { print $2 }' >"$out/found-morvane"
awk '/^Nmap scan report for/ { print $NF }' "$out/nmap.txt" >"$out/found-nmap"
compare "morvane-cli" "$out/found-morvane" "nmap" "$out/found-nmap"

echo
echo "== name scan: 127.0.10.0/24 through nsd on $MORVANE_DNS_SERVER, median of $runs"
scan_ms=$(time_runs --out "$out/scan.txt" "$runs" "$cli" namescan --parallel 256 127.0.10.0 \
  127.0.10.255)
serial_ms=$(time_runs --out "$out/serial.txt" "$runs" "$cli" namescan 127.0.10.0 127.0.10.255)
nmap_ms=$(time_runs --out "$out/nmap.txt" "$runs" nmap -sL --dns-servers "$MORVANE_DNS_SERVER" \
  127.0.10.0/24)
echo "morvane-cli namescan --parallel 256:  ${scan_ms} ms"
echo "morvane-cli namescan (one at a time): ${serial_ms} ms"
echo "nmap -sL:                             ${nmap_ms} ms"
echo "ratio namescan --parallel 256/nmap:   $(ratio "$scan_ms" "$nmap_ms")"
report_rows <"$out/scan.txt" | awk -F'\t' '$2 != "알 수 없음" { print $3 "=" $2 }' \
  >"$out/found-morvane"
awk '/^Nmap scan report for .* \(/ { a = $NF; gsub(/[()]/, "", a); print a "=" $5 }' \
  "$out/nmap.txt" >"$out/found-nmap"
compare "morvane-cli" "$out/found-morvane" "nmap" "$out/found-nmap"
