#!/usr/bin/env bash
# Prints a Veltrapax configuration (.qcf) for the demo slave of veltrapax-sim --demo on DEVICE
# (for example pts/7). Used by run.sh --demo.
#   demo-config.sh DEVICE          one row of every kind the demo slave serves: holding and input
#                                  registers of several types, a text, a file record, coils and
#                                  discrete inputs; a rule colours the sine's row while it is high
#   demo-config.sh DEVICE --chart  the sine as a chart, on the port the first file opens
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ] || { [ $# -eq 2 ] && [ "$2" != "--chart" ]; }; then
  echo "usage: demo-config.sh DEVICE [--chart]" >&2
  exit 2
fi
device=$1
chart=0
[ $# -eq 2 ] && chart=1

# id fc addr nickname type (ordinal), following the simulator's demo map.
if [ "$chart" -eq 1 ]; then
  regs=("1 4 1 Sine 6")
else
  regs=(
    "1 3 0 Setpoint 3"     # HR 0: 1234 (Dec16)
    "1 3 1 Offset 6"       # HR 1: -1 (Int16)
    "1 3 1 OffsetHex 9"    # HR 1: FFFF (Hex16)
    "1 3 0 SetpointBin 0"  # HR 0: 0000010011010010 (Bin16)
    "1 3 2 Pi 13"          # HR 2-3: 3.14159 (Float32)
    "1 3 4 Total 4"        # HR 4-5: 123456789 (Dec32)
    "1 3 10 Name 25"       # HR 10-17: "Veltrapax" (String8)
    "1 4 0 Counter 3"      # IR 0: counts up every 500 ms
    "1 4 1 Sine 6"         # IR 1: sine (Int16), coloured by its rule
    "1 4 2 Temp 13"        # IR 2-3: temperature (Float32)
    "1 1 0 Pump 12"        # coil 0
    "1 1 1 Fan 12"         # coil 1
    "1 2 0 Door 12"        # discrete input 0
    "1 20 65539 Record3 3" # file 1, record 3: 1003 (Dec16)
  )
fi
printf '%s\n' "[veltrapax]" "1.0.0.1" "$(date +%Y%m%d%H%M%S)"
# The chart is opened beside the list, whose file brings the port: naming it again would only ask
# the user whether to keep the port's settings.
if [ "$chart" -eq 1 ]; then
  printf '%s\n' "[Port]" 0
else
  printf '%s\n' "[Port]" 1 "[Port0]" "$device" "Demo" 9600 8 1 0 100 50 1000 0 0
fi
printf '%s\n' "[View]" "${#regs[@]}"
j=0
sine=0
for r in "${regs[@]}"; do
  read -r id fc addr nick type <<<"$r"
  [ "$nick" = "Sine" ] && sine=$j
  printf '%s\n' "[View$j]" "$id" "$fc" "$addr" "$nick" "$device" "$type" 0 0 1 1 0 ""
  j=$((j + 1))
done
# The program's own block: the chart window's display mode, the list window's rule.
if [ "$chart" -eq 1 ]; then
  printf '%s\n' "[veltrapax 1]" "window.display_mode=1" "[/veltrapax]"
  printf '%s\n' "[Form]" 228 313 360 507
else
  rule='var\n  v:Smallint;\nbegin\n  SET_BRUSH_COLOR(clDefault);\n  SET_FONT_COLOR(clDefault);\n  if not GET_VALUE_S16(v) then\n    if v>5000 then\n      begin\n        SET_BRUSH_COLOR(clYellow);\n        SET_FONT_COLOR(clRed);\n      end;\nend.'
  printf '%s\n' "[veltrapax 1]" "reg.$sine.rule=$rule" "reg.$sine.rule_enabled=1" "[/veltrapax]"
  printf '%s\n' "[Form]" 198 283 360 507
fi
