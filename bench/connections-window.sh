#!/usr/bin/env bash
# The window's active connections list against morvane-cli connections, inside run-isolated
# (nothing leaves the machine) on an Xvfb display: helper processes hold 2 000, then 20 000,
# then 50 000 TCP sockets on 127.0.0.1 (both ends of each connection), and at each count
# `morvane --run connections --quit-after-run` (start, the page's run, every row in the list
# and shown, close) and `morvane-cli connections` into a file are timed one after the other.
# Whole-command wall times, median of RUNS runs each (after one untimed run), and their ratio;
# the window's start and close alone is timed with no sockets held (the first line), and what
# the list added to it is set against the command line too. The command line's TCP rows are
# counted.
#   bench/connections-window.sh [BUILD_DIR] [RUNS]
set -euo pipefail
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
bench_enter_isolated "" "ss python3 Xvfb" 3 "$@"

cli=$1
runs=$2
app=${cli%/src/cli/morvane-cli}/src/gui/app/morvane
[ -x "$app" ] || { echo "bench/connections-window.sh: $app is not built" >&2; exit 1; }
out=$TMPDIR
xvfb=
stop_helpers() {
  bench_stop_holders
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap stop_helpers EXIT

ulimit -n "$(ulimit -Hn)"
sysctl -qw net.ipv4.ip_local_port_range="1024 65000"

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.05; done
[ -s "$out/display" ] || { echo "bench/connections-window.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$out/display")
export DISPLAY

# The window starting with its stored settings gone: every run is a first start.
window() {
  rm -rf "$XDG_CONFIG_HOME/Haldrick Software"
  "$app" --run connections --quit-after-run
}

# compare LABEL: one line of times and ratios at the sockets held now.
idle_ms=
compare() {
  local window_ms cli_ms list_ms
  window_ms=$(time_runs --warm-up "$runs" window)
  cli_ms=$(time_runs --warm-up --out "$out/cli.txt" "$runs" "$cli" connections)
  idle_ms=${idle_ms:-$window_ms}
  list_ms=$(awk -v a="$window_ms" -v b="$idle_ms" 'BEGIN { print a - b }')
  printf '%-16s %9s ms %9s ms %6s x %9s ms %6s x %8s\n' "$1" "$window_ms" "$cli_ms" \
    "$(ratio "$window_ms" "$cli_ms")" "$list_ms" "$(ratio "$list_ms" "$cli_ms")" \
    "$(grep -c $'^TCP\t' "$out/cli.txt" || true)"
}

echo "median of $runs runs each; wall time of the whole command; list: the window less its idle time"
printf '%-16s %12s %12s %8s %12s %8s %8s\n' "" "window" "morvane-cli" "ratio" "list" "ratio" \
  "TCP rows"
compare "idle"
bench_hold_sockets 2000
compare "$(ss -Htan | wc -l) sockets"
bench_hold_sockets 18000
compare "$(ss -Htan | wc -l) sockets"
bench_hold_sockets 18000
bench_hold_sockets 12000
compare "$(ss -Htan | wc -l) sockets"
