#!/usr/bin/env bash
# Cold start of the window and its idle memory, under Xvfb inside a private namespace.
#   bench/startup.sh [BUILD_DIR] [RUNS]
# Start: from exec to the main window being mapped and visible (polled with xdotool); Qt
# paints the first frame on that expose. Memory: resident set of the idle window after 3 s.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${2:-10}
app=$PWD/$build/src/gui/app/morvane
exec tests/support/run-isolated bash -c '
  app=$1 runs=$2
  # Xvfb picks a free display and writes its number once it accepts clients.
  Xvfb -displayfd 3 -maxclients 2048 -screen 0 1280x800x24 -nolisten tcp 3>"$HOME/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$HOME/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(cat "$HOME/display")
  times=()
  failures=0
  i=0
  while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    rm -rf "$XDG_CONFIG_HOME/Haldrick Software"
    start=$(date +%s%N)
    "$app" >"$HOME/app.log" 2>&1 & pid=$!
    # Polled every 10 ms: the --sync of xdotool waits in steps of half a second.
    until xdotool search --onlyvisible --name "^Morvane - " >/dev/null 2>&1; do
      if ! kill -0 "$pid" 2>/dev/null; then
        # Now and then the X connection is refused; such a run is repeated, not counted.
        failures=$((failures + 1))
        [ "$failures" -le 5 ] || { echo "the window did not start:"; cat "$HOME/app.log"; exit 1; }
        i=$((i - 1))
        continue 2
      fi
      sleep 0.01
    done
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
    if [ "$i" -eq "$runs" ]; then
      sleep 3
      echo "idle RSS: $(ps -o rss= -p "$pid" | tr -d " ") KiB"
    fi
    kill "$pid"; wait "$pid" 2>/dev/null || true
  done
  sorted=($(printf "%s\n" "${times[@]}" | sort -n))
  [ "$failures" -eq 0 ] || echo "repeated $failures runs whose X connection was refused"
  echo "start to mapped window, ms: min ${sorted[0]} median ${sorted[$(( runs / 2 ))]} max ${sorted[$(( runs - 1 ))]} (${runs} runs)"
  kill "$xvfb"
' _ "$app" "$runs"
