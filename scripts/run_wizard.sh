#!/usr/bin/env bash
# Sets everything up, builds, and starts the wizard (build/bin/lmv_wizard).
# Without a display it says how to run the wizard under Qt's offscreen platform.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

wizard="$root/build/bin/lmv_wizard"
if [ ! -x "$wizard" ]; then
  echo "The wizard was not built (is LMV_GUI off?). Run scripts/run_tests.sh to build and test what there is."
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "To run the wizard without one, use Qt's offscreen platform:"
  echo "    QT_QPA_PLATFORM=offscreen $wizard"
  echo "(its window is then drawn off screen; end it with Ctrl+C)."
  exit 0
fi
exec "$wizard" "$@"
