#!/usr/bin/env bash
# Prints a Veltrapax configuration (.qcf) for the demo slave of veltrapax-sim --demo on DEVICE
# (for example pts/7): one port and a few holding and input registers of different types, a coil
# and a discrete input. Used by run.sh --demo.
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: demo-config.sh DEVICE" >&2
  exit 2
fi
device=$1

# id fc addr nickname type (ordinal), following the simulator's demo map.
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
