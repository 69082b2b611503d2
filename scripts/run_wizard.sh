#!/usr/bin/env bash
# Sets everything up, builds what the demo runs (scripts/setup.sh --demo: not
# the tests and benchmarks), and starts the wizard (build/bin/lmv_wizard) on
# the demo: the emulated handheld in build/demo/handheld/ (with one storage
# card), a card reader folder build/demo/card/, and the bundled demo update
# server (build/bin/lmv_demo_server) on a free port of 127.0.0.1, which the
# wizard's settings file build/bin/lmv_wizard.ini is pointed at.
#
# Without a display the wizard runs on a virtual X display (Xvfb) with a light
# window manager (openbox), so its windows have frames and can be moved as on
# a desktop, shown by a VNC server (x11vnc) that listens on 127.0.0.1 only; the
# script prints the address to open with any VNC viewer. Everything it started
# ends with it.
#
# Environment: LMV_SKIP_SETUP=1 skips the setup and build (the tree must be
# built); LMV_BUILD_DIR names the build folder (default build/).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LMV_BUILD_DIR:-$root/build}

headless=
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  headless=1
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the wizard will run"
  echo "on a virtual X display (Xvfb), shown by a VNC server (x11vnc) that listens on"
  echo "127.0.0.1 only. Once the wizard is up, this script prints the address to open with"
  echo "any VNC viewer; from another machine, tunnel it through SSH first, e.g."
  echo "    ssh -L 5900:127.0.0.1:5900 <this machine>     (then open 127.0.0.1:5900)"
  echo "Ctrl+C here ends the wizard, the VNC server and the virtual display."
  echo
fi

if [ -z "${LMV_SKIP_SETUP:-}" ]; then
  LMV_BUILD_DIR=$build "$root/scripts/setup.sh" --demo
fi

wizard="$build/bin/lmv_wizard"
server="$build/bin/lmv_demo_server"
generator="$root/tests/demo/make_catalogue.py"
if [ ! -x "$wizard" ]; then
  echo "The wizard was not built (is LMV_GUI off?). Run scripts/run_tests.sh to build and test what there is."
  exit 1
fi

# The demo folder: the catalogue (written once, again when the generator
# changes), the emulated handheld with one storage card, and a card reader.
demo="$build/demo"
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

# What the script starts in the background (the demo update server, and
# without a display the virtual display, its window manager and the VNC
# server), ended when the script ends, the last started first; then the
# private runtime folder, if the script made one.
started=()
runtime=
stop_started() {
  local i pid
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$runtime" ]; then rm -rf "$runtime"; fi
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Qt keeps its per-session files in XDG_RUNTIME_DIR and warns when there is
# none (as in an SSH session or a container) or when it is not the user's own
# (mode 0700): a private folder of this run stands in for it.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ] \
   || [ "$(stat -c %a "$XDG_RUNTIME_DIR")" != 700 ]; then
  runtime=$(mktemp -d "${TMPDIR:-/tmp}/lmv-wizard-runtime.XXXXXX")
  chmod 0700 "$runtime"
  export XDG_RUNTIME_DIR=$runtime
fi

# The demo update server on a free port. Each file that a background
# program writes and this script reads is emptied here first: the shell
# opens a background command's redirections in the new process, which on a
# busy machine may not have run yet when the file is first read (missing,
# or still holding the last run's words).
: > "$demo/server.out"
"$server" "$catalogue" 0 > "$demo/server.out" &
server_pid=$!
started+=("$server_pid")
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

if [ -n "$headless" ]; then
  # The virtual display: Xvfb picks a free display number and writes it when
  # it is ready; it takes no TCP connections.
  : > "$demo/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -br 3> "$demo/display" 2> "$demo/xvfb.log" &
  started+=("$!")
  display=
  for _ in $(seq 100); do
    display=$(tr -dc '0-9' < "$demo/display")
    [ -n "$display" ] && break
    kill -0 "${started[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    echo "The virtual display did not start (see $demo/xvfb.log)."
    exit 1
  fi
  export DISPLAY=":$display"
  export QT_QPA_PLATFORM=xcb

  # The window manager: title bars, close boxes, windows that can be moved
  # and placed apart, and no menu that starts programs (its settings are
  # tests/demo/openbox/). It manages the display once it has named itself on
  # the root window.
  if command -v openbox > /dev/null; then
    XDG_CONFIG_HOME="$root/tests/demo" openbox --sm-disable > "$demo/openbox.log" 2>&1 &
    started+=("$!")
    managed=
    for _ in $(seq 100); do
      if xprop -display "$DISPLAY" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        managed=1
        break
      fi
      kill -0 "${started[-1]}" 2>/dev/null || break
      sleep 0.1
    done
    if [ -z "$managed" ]; then
      echo "The window manager did not start (see $demo/openbox.log); the windows have no frames."
    fi
  else
    echo "openbox is not installed (scripts/setup.sh installs it): the windows have no frames."
  fi

  # The VNC server of that display, on 127.0.0.1 only (no IPv6, no other
  # interface), without a password: only this machine's users reach it. It
  # takes the first free port from 5900 on and says which.
  : > "$demo/x11vnc.out"
  x11vnc -display "$DISPLAY" -localhost -noipv6 -nopw -forever -shared > "$demo/x11vnc.out" 2> "$demo/x11vnc.log" &
  started+=("$!")
  vnc_port=
  for _ in $(seq 200); do
    vnc_port=$(sed -n 's/^PORT=\([0-9][0-9]*\)$/\1/p' "$demo/x11vnc.out")
    [ -n "$vnc_port" ] && break
    kill -0 "${started[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$vnc_port" ]; then
    echo "The VNC server did not start (see $demo/x11vnc.log)."
    exit 1
  fi
fi

# The wizard runs in the background so that a signal to this script ends it
# at once (through the EXIT trap).
"$wizard" "$@" &
wizard_pid=$!
started+=("$wizard_pid")

if [ -n "$headless" ]; then
  # The address once the wizard's window is on the virtual display.
  for _ in $(seq 300); do
    if xwininfo -display "$DISPLAY" -name "Lumavika Wizard" 2>/dev/null | grep -q IsViewable; then
      break
    fi
    kill -0 "$wizard_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "The wizard runs on the virtual display $DISPLAY."
  echo "VNC address: 127.0.0.1:$vnc_port   (open it with any VNC viewer; no password)"
fi

status=0
wait "$wizard_pid" || status=$?
exit "$status"
