# shellcheck shell=bash
# Sourced by the bench scripts (before their cd), never run. It offers:
#   bench_enter_isolated FLAGS TOOLS DEFAULT_COUNT "$@"
#       outside: checks BUILD_DIR's morvane-cli ($1, default build/default) and the peer
#       tools, then re-executes the script inside tests/support/run-isolated FLAGS with the
#       arguments "CLI COUNT" (COUNT: $2, default DEFAULT_COUNT); inside: returns.
#   median                   the median of the numbers on stdin, one a line ("none" if none)
#   ratio A B                A/B to 2 decimals, "n/a" unless B > 0
#   now_ms, now_us           the wall clock
#   time_runs [--us] [--warm-up] [--out FILE] COUNT CMD...
#       median wall time of COUNT runs of CMD, in ms (us with --us); the output of the last
#       run goes to FILE (default discarded); --warm-up runs CMD once first, untimed (page
#       cache, and the command must work).
#   bench_hold_sockets SOCKETS
#       starts a process that holds SOCKETS TCP sockets on 127.0.0.1 open (SOCKETS / 2
#       connections, both ends, and a listener) and waits until they are; its pid joins
#       bench_holders, which bench_stop_holders ends (the caller traps it on EXIT)

# Made absolute now: the scripts cd to the checkout's root before re-executing themselves.
bench_script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

bench_enter_isolated() {
  local flags=$1 tools=$2 default_count=$3 name build cli tool
  shift 3
  [ -z "${MORVANE_BENCH_INSIDE:-}" ] || return 0
  name=bench/$(basename "$bench_script")
  build=${1:-build/default}
  cli=$PWD/$build/src/cli/morvane-cli
  if [ ! -x "$cli" ]; then
    echo "$name: $cli is not built" >&2
    exit 1
  fi
  for tool in $tools; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
  done
  # shellcheck disable=SC2086  # FLAGS are words
  MORVANE_BENCH_INSIDE=1 exec tests/support/run-isolated $flags "$bench_script" "$cli" \
    "${2:-$default_count}"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "none"; exit }
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f\n", a / b; else print "n/a" }'
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
now_us() { echo $(($(date +%s%N) / 1000)); }

time_runs() {
  local clock=now_ms warm_up='' out=/dev/null count times=() start
  while :; do
    case $1 in
      --us) clock=now_us ;;
      --warm-up) warm_up=1 ;;
      --out) out=$2; shift ;;
      *) break ;;
    esac
    shift
  done
  count=$1
  shift
  [ -z "$warm_up" ] || "$@" >/dev/null
  for _ in $(seq "$count"); do
    start=$($clock)
    "$@" >"$out"
    times+=($(($($clock) - start)))
  done
  printf '%s\n' "${times[@]}" | median
}

bench_holders=()
bench_hold_sockets() {
  local sockets=$1 log
  log=$TMPDIR/holder-${#bench_holders[@]}.log
  # One end of each connection in each of two processes, within a usual limit of open files.
  python3 - "$((sockets / 2))" >"$log" 2>&1 <<'PYTHON' &
import os, resource, socket, sys, time
count = int(sys.argv[1])
limit = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
if count + 64 > limit:
    sys.exit(f"{count} connections need {count + 64} open files a process; the limit is {limit}")
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(4096)
address = listener.getsockname()
parent_alive, parent_alive_writer = os.pipe()  # end of file for the child once we are gone
connected, connected_writer = os.pipe()
if os.fork() == 0:
    listener.close()
    os.close(parent_alive_writer)
    os.close(connected)
    held = [socket.create_connection(address) for _ in range(count)]
    os.write(connected_writer, b"x")
    os.read(parent_alive, 1)
    os._exit(0)
os.close(parent_alive)
os.close(connected_writer)
held = [listener.accept()[0] for _ in range(count)]
os.read(connected, 1)
print("ready", flush=True)
time.sleep(3600)
PYTHON
  bench_holders+=($!)
  for _ in $(seq 1200); do
    grep -q ready "$log" && return 0
    kill -0 "${bench_holders[-1]}" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
  done
  echo "bench/$(basename "$bench_script"): a socket holder is not ready" >&2
  exit 1
}
bench_stop_holders() {
  local pid
  for pid in "${bench_holders[@]}"; do kill "$pid" 2>/dev/null || true; done
}
