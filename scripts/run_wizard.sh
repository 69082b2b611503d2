#!/usr/bin/env bash
# Sets everything up, builds, and starts the wizard on its built-in default:
# the emulated handheld and the bundled demo update server.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

wizard="$root/build/tools/lumavika_wizard/lmv_wizard"
if [ ! -x "$wizard" ]; then
  echo "The wizard is not built yet: this checkout holds the core library and its tests."
  echo "Run scripts/run_tests.sh to build and test what there is."
  exit 0
fi
exec "$wizard" "$@"
