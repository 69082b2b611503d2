#!/usr/bin/env bash
# Sets everything up, builds, and starts the wizard (build/bin/lmv_wizard) on
# the demo: the emulated handheld in build/demo/handheld/ (with one storage
# card), a card reader folder build/demo/card/, and the bundled demo update
# server (build/bin/lmv_demo_server) on a free port of 127.0.0.1, which the
# wizard's settings file build/bin/lmv_wizard.ini is pointed at.
# Without a display it says how to run the wizard under Qt's offscreen platform.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

wizard="$root/build/bin/lmv_wizard"
server="$root/build/bin/lmv_demo_server"
generator="$root/tests/demo/make_catalogue.py"
if [ ! -x "$wizard" ]; then
  echo "The wizard was not built (is LMV_GUI off?). Run scripts/run_tests.sh to build and test what there is."
  exit 1
fi

# The demo folder: the catalogue (written once, again when the generator
# changes), the emulated handheld with one storage card, and a card reader.
demo="$root/build/demo"
catalogue="$demo/catalogue"
handheld="$demo/handheld"
card="$demo/card"
if [ ! -f "$catalogue/updates.xml" ] || [ "$generator" -nt "$catalogue/updates.xml" ]; then
  python3 "$generator" "$catalogue"
fi
mkdir -p "$handheld/Storage Card" "$card"
if [ ! -f "$handheld/.emulator.ini" ]; then
  printf '[Emulator]\nCards=Storage Card:256M\n' > "$handheld/.emulator.ini"
fi
export LMV_DEVICE_ROOT="$handheld"
export LMV_CARD_ROOTS="$card"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "To run the demo without one (demo server included), use Qt's offscreen platform:"
  echo "    QT_QPA_PLATFORM=offscreen bash $root/scripts/run_wizard.sh"
  echo "or start the wizard alone (its update requests then need a server at the"
  echo "PackagesUrl of $wizard.ini):"
  echo "    QT_QPA_PLATFORM=offscreen LMV_DEVICE_ROOT='$handheld' LMV_CARD_ROOTS='$card' $wizard"
  echo "(its window is then drawn off screen; end it with Ctrl+C)."
  exit 0
fi

# The demo update server on a free port, ended when this script ends.
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
"$server" "$catalogue" 0 > "$demo/server.out" &
server_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^port \([0-9][0-9]*\)$/\1/p' "$demo/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The demo update server did not start."
  exit 1
fi
url="http://127.0.0.1:$port/packages/"
echo "Demo update server: $url"

# Points the wizard's update requests at it: only [Updater] PackagesUrl of the
# settings file changes; everything else in it stays.
python3 - "$wizard.ini" "$url" <<'PY'
import os, sys
path, url = sys.argv[1], sys.argv[2]
lines = open(path, encoding="utf-8").read().splitlines() if os.path.exists(path) else []
out, section, done = [], None, False
for line in lines:
    stripped = line.strip()
    if stripped.startswith("[") and stripped.endswith("]"):
        if section == "Updater" and not done:
            out.append("PackagesUrl=" + url)
            done = True
        section = stripped[1:-1].strip()
    elif section == "Updater" and stripped.split("=", 1)[0].strip() == "PackagesUrl":
        if not done:
            out.append("PackagesUrl=" + url)
            done = True
        continue
    out.append(line)
if not done:
    if section != "Updater":
        out.append("[Updater]")
    out.append("PackagesUrl=" + url)
with open(path + ".tmp", "w", encoding="utf-8") as f:
    f.write("\n".join(out) + "\n")
os.replace(path + ".tmp", path)
PY

status=0
"$wizard" "$@" || status=$?
exit "$status"
