#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and starts it, opening FILE.qcf if given.
# With --demo it first starts the simulator (veltrapax-sim --demo) on a pseudo terminal, writes two
# configurations for that device (every kind of row with a rule colouring one, and a chart of the
# sine) and opens them, so live values show without any hardware.
set -euo pipefail

usage="usage: bash scripts/run.sh [--demo | FILE.qcf]"
demo=0
file=""
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "run.sh: unknown option '$arg' ($usage)" >&2; exit 2 ;;
    *) [ -z "$file" ] || { echo "run.sh: one file only ($usage)" >&2; exit 2; }; file=$arg ;;
  esac
done
if [ "$demo" -eq 1 ] && [ -n "$file" ]; then
  echo "run.sh: --demo opens its own file ($usage)" >&2
  exit 2
fi
# A file named relative to where the user stands, before moving to the top of the checkout.
if [ -n "$file" ]; then file=$(realpath -m -- "$file"); fi
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target veltrapax veltrapax-sim -j "$(nproc)"

program=build/src/app/desktop/veltrapax
if [ "$demo" -eq 0 ]; then
  if [ -n "$file" ]; then exec "$program" "$file"; fi
  exec "$program"
fi

# The simulator prints the device to open (for example pts/7) as its first line.
simout=$(mktemp)
build/tools/sim/veltrapax-sim --demo >"$simout" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; rm -f "$simout"' EXIT
trap 'exit 130' INT TERM
device=""
for _ in $(seq 100); do
  device=$(head -n 1 "$simout" 2>/dev/null || true)
  [ -n "$device" ] && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$device" ] || [[ "$device" != pts/* ]]; then
  echo "run.sh: the simulator did not start:" >&2
  cat "$simout" >&2
  exit 1
fi

qcf=build/demo.qcf
chart=build/demo-chart.qcf
bash scripts/demo-config.sh "$device" >"$qcf"
bash scripts/demo-config.sh "$device" --chart >"$chart"

echo "Demo slave on /dev/$device; opening $qcf and $chart"
"$program" "$qcf" "$chart"
