#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Non-zero exit on any failure.
#   ZAV_SANITIZE=1 ./test.sh   builds with AddressSanitizer and UndefinedBehaviorSanitizer
#   ZAV_WERROR=1 ./test.sh     fails on any compiler warning
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps --tests

build=build
sanitize=OFF
bench=ON
# A sanitized build runs the tests only: benchmarks are measured in a plain build.
if [ "${ZAV_SANITIZE:-0}" = 1 ]; then build=build-asan; sanitize=ON; bench=OFF; fi

werror=OFF
if [ "${ZAV_WERROR:-0}" = 1 ]; then werror=ON; fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_SANITIZE=$sanitize -DZAV_WERROR=$werror \
  -DZAV_BUILD_BENCH=$bench
cmake --build "$build"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
