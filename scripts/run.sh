#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and starts it.
# With --demo it first starts the simulator (veltrapax-sim --demo) on a pseudo terminal, writes a
# configuration for that device and opens it, so live values show without any hardware.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    -h|--help) echo "usage: bash scripts/run.sh [--demo]"; exit 0 ;;
    *) echo "run.sh: unknown argument '$arg' (usage: bash scripts/run.sh [--demo])" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target veltrapax veltrapax-sim -j "$(nproc)"

program=build/src/app/desktop/veltrapax
if [ "$demo" -eq 0 ]; then
  exec "$program"
fi

# The simulator prints the device to open (for example pts/7) as its first line.
simout=$(mktemp)
build/tools/sim/veltrapax-sim --demo >"$simout" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; rm -f "$simout"' EXIT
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

# One port, then registers: id fc addr nickname type (ordinal) of the demo map.
qcf=build/demo.qcf
regs=(
  "1 3 0 Setpoint 3"     # HR 0: 1234 (Dec16)
  "1 3 1 Offset 6"       # HR 1: -1 (Int16)
  "1 3 2 Pi 13"          # HR 2-3: 3.14159 (Float32)
  "1 3 4 Total 4"        # HR 4-5: 123456789 (Dec32)
  "1 4 0 Counter 3"      # IR 0: counts up every 500 ms
  "1 4 1 Sine 6"         # IR 1: sine (Int16)
  "1 4 2 Temp 13"        # IR 2-3: temperature (Float32)
  "1 1 0 Pump 12"        # coil 0
  "1 2 0 Door 12"        # discrete input 0
)
{
  printf '%s\n' "[veltrapax]" "1.0.0.1" "$(date +%Y%m%d%H%M%S)" "[Port]" 1
  printf '%s\n' "[Port0]" "$device" "Demo" 9600 8 1 0 100 50 1000 0 0
  printf '%s\n' "[View]" "${#regs[@]}"
  j=0
  for r in "${regs[@]}"; do
    read -r id fc addr nick type <<<"$r"
    printf '%s\n' "[View$j]" "$id" "$fc" "$addr" "$nick" "$device" "$type" 0 0 1 1 0 ""
    j=$((j + 1))
  done
  printf '%s\n' "[Form]" 198 283 360 507
} >"$qcf"

echo "Demo slave on /dev/$device; opening $qcf"
"$program" "$qcf"
