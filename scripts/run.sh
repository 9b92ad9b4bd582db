#!/usr/bin/env bash
# Installs what is missing, builds Tessaly and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
# The same build folder as the tests, so switching between the two commands rebuilds
# nothing twice; only the program itself is built here.
cmake -S "$root" -B "$root/build" -G Ninja > /dev/null
cmake --build "$root/build" --target tessaly --parallel "$(nproc)"
exec "$root/build/app/tessaly" "$@"
