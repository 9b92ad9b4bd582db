#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole project, then the core
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/setup.sh
scripts/start-print-server.sh

echo "== Build and test"
scripts/build.sh build -DTESSALY_WERROR=ON -DTESSALY_TESTS=ON -DTESSALY_BENCH=ON
ctest --test-dir build --output-on-failure --timeout 600

echo "== Formatting"
cmake --build build --target format-check

echo "== Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build-sanitize -DTESSALY_WERROR=ON -DTESSALY_SANITIZE=ON -DTESSALY_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure --timeout 900

# The document loader's fuzz targets, 30 seconds each under AddressSanitizer and UBSan.
scripts/fuzz.sh 30

echo "== Debian package, menu entry, metainfo and the installed program"
scripts/smoke-test.sh build
