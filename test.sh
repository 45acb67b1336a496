#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Non-zero exit on any failure.
#   ZAV_SANITIZE=1 ./test.sh   builds with AddressSanitizer and UndefinedBehaviorSanitizer
#   ZAV_WERROR=1 ./test.sh     fails on any compiler warning
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps --tests

build=build
sanitize=OFF
if [ "${ZAV_SANITIZE:-0}" = 1 ]; then build=build-asan; sanitize=ON; fi

werror=OFF
if [ "${ZAV_WERROR:-0}" = 1 ]; then werror=ON; fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_SANITIZE=$sanitize -DZAV_WERROR=$werror
cmake --build "$build"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
