#!/usr/bin/env bash
# Installs what is missing, builds Tessaly and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DTESSALY_TESTS=OFF -DTESSALY_BENCH=OFF
exec "$root/build/app/tessaly" "$@"
