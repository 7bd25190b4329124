#!/usr/bin/env bash
# Installs what is missing, builds the programs (no tests or benchmarks) in build-package/ and makes
# the Debian package build-package/veltrapax_<version>_<arch>.deb of what `cmake --install` puts
# in place. Install it with: sudo apt install ./build-package/veltrapax_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRAPAX_TESTS=OFF -DVELTRAPAX_BENCH=OFF >/dev/null
cmake --build build-package -j "$(nproc)"
(cd build-package && cpack -G DEB)
