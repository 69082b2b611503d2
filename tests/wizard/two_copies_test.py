#!/usr/bin/env python3
"""Two copies of the wizard on one working folder, as real processes.

On a private virtual X display (Xvfb) with the wizard's settings in a
temporary folder (German, its own working folder, one card folder):

1. The first copy starts and shows the target choice; it holds the lock file
   of its working folder.
2. A second copy starts beside it: it shows its message and, once the user
   presses Return, ends with exit code 1, having touched neither the working
   folder nor the card. The first copy runs on, its window shown, the lock
   still held.
3. The first copy is killed, as a crash would end it: the lock is free at
   once, and a third copy starts normally and holds it.

Keys reach a window through the XTEST extension (libXtst, as the VNC server
of the demo uses it), after the window has been given the input focus.

    two_copies_test.py --wizard PATH
"""
import argparse
import ctypes
import errno
import fcntl
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

LIMIT = 30          # seconds for a window to appear or a copy to end
LOCK_NAME = "lmv_wizard.lock"


class Failure(Exception):
    pass


def wait_for(what, condition, limit=LIMIT):
    """Polls until condition() is true; the bound only ends a hung run."""
    until = time.monotonic() + limit
    while time.monotonic() < until:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


class Display:
    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.connection = self.x11.XOpenDisplay(self.name.encode())
        if not self.connection:
            raise Failure("cannot open display " + self.name)

    def windows_of(self, pid):
        """The shown top-level windows of a process (by _NET_WM_PID)."""
        tree = subprocess.run(["xwininfo", "-display", self.name, "-root", "-children"],
                              capture_output=True, text=True, timeout=10).stdout
        found = []
        for window in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
            prop = subprocess.run(["xprop", "-display", self.name, "-id", window, "_NET_WM_PID"],
                                  capture_output=True, text=True, timeout=10).stdout
            if not re.search(r"=\s*%d\s*$" % pid, prop):
                continue
            info = subprocess.run(["xwininfo", "-display", self.name, "-id", window],
                                  capture_output=True, text=True, timeout=10).stdout
            if "IsViewable" in info:
                found.append(int(window, 16))
        return found

    def press_return(self, window):
        revert_to_parent, current_time, return_keysym = 2, 0, 0xFF0D
        self.x11.XSetInputFocus(self.connection, window, revert_to_parent, current_time)
        self.x11.XSync(self.connection, 0)
        code = self.x11.XKeysymToKeycode(self.connection, return_keysym)
        self.xtst.XTestFakeKeyEvent(self.connection, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.connection, code, 0, 0)
        self.x11.XFlush(self.connection)

    def close(self):
        self.x11.XCloseDisplay(self.connection)
        self.server.terminate()
        self.server.wait(timeout=10)


def folder_state(folder):
    state = []
    for root, dirs, files in os.walk(folder):
        for name in sorted(dirs + files):
            path = os.path.join(root, name)
            info = os.stat(path)
            state.append((path, info.st_size, info.st_mtime_ns))
    return sorted(state)


def lock_is_held(path):
    """Whether another process holds the wizard's lock (flock) on the file."""
    with open(path, "a") as f:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError as error:
            if error.errno in (errno.EWOULDBLOCK, errno.EAGAIN):
                return True
            raise
        fcntl.flock(f, fcntl.LOCK_UN)
        return False


def run(wizard):
    display = Display()
    copies = []
    try:
        with tempfile.TemporaryDirectory() as temp:
            config = os.path.join(temp, "config")
            working = os.path.join(temp, "work")
            card = os.path.join(temp, "card")
            runtime = os.path.join(temp, "runtime")
            for folder in (os.path.join(config, "Ostrel Software"), working, card):
                os.makedirs(folder)
            os.makedirs(runtime, mode=0o700)
            with open(os.path.join(config, "Ostrel Software", "LumavikaWizard.ini"), "w") as f:
                f.write("[LumavikaWizard]\nLanguage=1031\nTempDir=%s\n" % working)
            env = dict(os.environ)
            for name in ("WAYLAND_DISPLAY", "LMV_DEVICE_ROOT"):
                env.pop(name, None)
            env.update(DISPLAY=display.name, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config,
                       XDG_RUNTIME_DIR=runtime, LMV_CARD_ROOTS=card)

            def start():
                copy = subprocess.Popen([wizard], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                copies.append(copy)
                return copy

            lock = os.path.join(working, LOCK_NAME)

            # 1. The first copy shows its target choice and holds the folder.
            first = start()
            wait_for("the first copy's window", lambda: display.windows_of(first.pid))
            if not lock_is_held(lock):
                raise Failure("the first copy does not hold its working folder")
            before = folder_state(working) + folder_state(card)

            # 2. The second copy shows its message, then ends with 1 on Return.
            second = start()
            shown = wait_for("the second copy's message",
                             lambda: display.windows_of(second.pid) or second.poll() is not None)
            if second.poll() is not None:
                raise Failure("the second copy ended (%d) without a message" % second.returncode)
            display.press_return(shown[0])
            try:
                code = second.wait(timeout=LIMIT)
            except subprocess.TimeoutExpired:
                raise Failure("the second copy did not end after its message")
            if code != 1:
                raise Failure("the second copy ended with %d, not 1" % code)
            if first.poll() is not None:
                raise Failure("the first copy ended (%d)" % first.returncode)
            if not display.windows_of(first.pid):
                raise Failure("the first copy's window is gone")
            if not lock_is_held(lock):
                raise Failure("the first copy lost its working folder")
            after = folder_state(working) + folder_state(card)
            if after != before:
                raise Failure("the second copy changed files:\n%s\n%s" % (before, after))
            print("second copy refused with exit code 1; the first runs on, nothing touched")

            # 3. A crashed holder keeps nobody out.
            first.send_signal(signal.SIGKILL)
            first.wait(timeout=LIMIT)
            if lock_is_held(lock):
                raise Failure("the killed copy still holds the working folder")
            third = start()
            wait_for("the third copy's window", lambda: display.windows_of(third.pid) or third.poll() is not None)
            if third.poll() is not None:
                raise Failure("the third copy ended (%d)" % third.returncode)
            if not lock_is_held(lock):
                raise Failure("the third copy does not hold its working folder")
            print("after the first copy was killed, a third copy starts and holds the folder")
    finally:
        for copy in copies:
            if copy.poll() is None:
                copy.kill()
                copy.wait(timeout=LIMIT)
        display.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wizard", required=True)
    args = parser.parse_args()
    try:
        run(os.path.abspath(args.wizard))
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
