#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Veltrapax needs. Idempotent.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev     # toolchain; clang builds the sanitizer and fuzz targets
  libgtest-dev libgmock-dev libbenchmark-dev          # tests and benchmarks
  libmodbus-dev                                       # the benchmarks' independent peer (master and slave)
  qt6-base-dev libqscintilla2-qt6-dev                 # Qt 6 Widgets and the rule editor control
  fonts-noto-cjk                                      # the user interface is Chinese
  fonts-dejavu-core                                   # the rule editor's code font, DejaVu Sans Mono
  libmosquitto-dev                                    # MQTT client of veltrapax-cli bridge
  mosquitto mosquitto-clients                         # the broker the bridge tests and benchmark start
  openssl                                             # the bridge test makes its TLS certificate
  python3-pymodbus socat                              # independent Modbus slave for the interop tests
  python3-serial python3-serial-asyncio               # pymodbus's serial server (only recommended)
  qt6-translations-l10n                               # Qt's own Chinese texts for standard dialogs and buttons
  qt6-l10n-tools                                      # lupdate/lrelease: the program's English catalogue
  librsvg2-bin                                        # rsvg-convert renders the icon sizes from its SVG
  dpkg-dev                                            # dpkg-shlibdeps: the Debian package's dependencies
  desktop-file-utils shared-mime-info groff-base      # checks of the desktop entry, MIME type and man page
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
