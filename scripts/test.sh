#!/usr/bin/env bash
# Installs what is missing, builds everything twice (release with gcc; core under ASan+UBSan with
# clang, with the fuzz targets) and runs every test with CTest.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
jobs=$(nproc)
set -e
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DVELTRAPAX_SANITIZE=ON -DVELTRAPAX_FUZZ=ON -DVELTRAPAX_GUI=OFF -DVELTRAPAX_BENCH=OFF
cmake --build build-san -j "$jobs"
set +e
# Each test sets its own sanitizer options (leak detection included) through CTest.
echo "== tests (release build) =="
ctest --test-dir build --output-on-failure -j "$jobs"
rc1=$?
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer build, fuzz targets) =="
ctest --test-dir build-san --output-on-failure -j "$jobs"
rc2=$?
[ $rc1 -eq 0 ] && [ $rc2 -eq 0 ]
