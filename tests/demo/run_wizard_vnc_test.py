#!/usr/bin/env python3
"""The README's main command on a machine without a display.

Starts scripts/run_wizard.sh without a display (its setup and build skipped:
the tree under test is built), reads the VNC address it prints, connects to
it with a small RFB 3.8 client (no authentication, raw encoding), reads a
whole frame and checks that it shows the wizard's window (the main dialog, or
the target choice that opens first at start-up): the window named "Lumavika
Wizard" on the virtual display, framed by the window manager (a title bar
above it), drawn where that window is, with the wizard's banner across its
top and the desktop's black around the frame. The frame is saved as
demo_first_window.png in the screenshot folder ($LMV_SCREENSHOT_DIR, else
screenshots/ in the build folder). Then checks that nothing the script started
listens on an address other than 127.0.0.1, ends the script and checks that
everything it started is gone.

    run_wizard_vnc_test.py --source DIR --build DIR
"""
import argparse
import os
import queue
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

START_LIMIT = 90      # seconds until the script prints the VNC address
FRAME_LIMIT = 15      # seconds until a frame shows the dialog
END_LIMIT = 15        # seconds for the script to end everything it started


class Failure(Exception):
    pass


# --- A small RFB client ---------------------------------------------------------

class RfbClient:
    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=10)
        self.width = self.height = 0
        self.name = b""
        self.pixels = None

    def close(self):
        self.sock.close()

    def read(self, count):
        data = bytearray()
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise Failure("the VNC server closed the connection")
            data += chunk
        return bytes(data)

    def handshake(self):
        version = self.read(12)
        if not version.startswith(b"RFB 003."):
            raise Failure("not an RFB server: %r" % version)
        self.sock.sendall(b"RFB 003.008\n")
        count = self.read(1)[0]
        if count == 0:
            length = struct.unpack(">I", self.read(4))[0]
            raise Failure("the server refused: %r" % self.read(length))
        types = self.read(count)
        if 1 not in types:
            raise Failure("the server wants authentication: security types %r" % list(types))
        self.sock.sendall(bytes([1]))
        if struct.unpack(">I", self.read(4))[0] != 0:
            raise Failure("the security handshake failed")
        self.sock.sendall(bytes([1]))  # ClientInit: shared
        self.width, self.height = struct.unpack(">HH", self.read(4))
        self.read(16)  # the server's pixel format, replaced below
        self.name = self.read(struct.unpack(">I", self.read(4))[0])
        # 32 bits per pixel, true colour, little-endian: bytes B, G, R, unused.
        pixel_format = struct.pack(">BBBBHHHBBB3x", 32, 24, 0, 1, 255, 255, 255, 16, 8, 0)
        self.sock.sendall(struct.pack(">B3x", 0) + pixel_format)
        self.sock.sendall(struct.pack(">BxHi", 2, 1, 0))  # SetEncodings: raw only
        self.pixels = bytearray(self.width * self.height * 4)

    def frame(self):
        """Asks for the whole screen and reads updates until all of it came."""
        self.sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, self.width, self.height))
        covered = 0
        while covered < self.width * self.height:
            kind = self.read(1)[0]
            if kind == 0:
                count = struct.unpack(">xH", self.read(3))[0]
                for _ in range(count):
                    x, y, w, h, encoding = struct.unpack(">HHHHi", self.read(12))
                    if encoding != 0:
                        raise Failure("unexpected encoding %d" % encoding)
                    data = self.read(w * h * 4)
                    for row in range(h):
                        start = ((y + row) * self.width + x) * 4
                        self.pixels[start:start + w * 4] = data[row * w * 4:(row + 1) * w * 4]
                    covered += w * h
            elif kind == 1:  # colour map entries
                _, _, count = struct.unpack(">BHH", self.read(5))
                self.read(count * 6)
            elif kind == 2:  # bell
                pass
            elif kind == 3:  # cut text
                self.read(3)
                self.read(struct.unpack(">I", self.read(4))[0])
            else:
                raise Failure("unknown server message %d" % kind)
        return self.pixels

    def pixel(self, x, y):
        i = (y * self.width + x) * 4
        b, g, r = self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]
        return r, g, b

    def save_png(self, path):
        """Writes the last frame as an 8-bit RGB PNG."""
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)  # no filter
            line = self.pixels[y * self.width * 4:(y + 1) * self.width * 4]
            rgb = bytearray(self.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows += rgb

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
                    + chunk(b"IEND", b""))


# --- The banner artwork (8-bit RGB or RGBA PNG, not interlaced) -----------------

def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG: " + path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise Failure("unsupported PNG layout in " + path)
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def mean_colour(get, x0, y0, x1, y1):
    total, count = [0, 0, 0], 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = get(x, y)
            total[0] += r
            total[1] += g
            total[2] += b
            count += 1
    return [t / count for t in total]


# --- The script and what it started --------------------------------------------

def group_pids(group):
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[2]) == group:
                    pids.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return pids


def listening_sockets():
    """(inode, address, port, family) of every listening TCP socket."""
    found = []
    for family, path in (("ipv4", "/proc/net/tcp"), ("ipv6", "/proc/net/tcp6")):
        try:
            with open(path) as f:
                lines = f.readlines()[1:]
        except OSError:
            continue
        for line in lines:
            fields = line.split()
            if fields[3] != "0A":
                continue
            address, port = fields[1].split(":")
            found.append((int(fields[9]), address, int(port, 16), family))
    return found


def socket_inodes(pid):
    inodes = set()
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            match = re.match(r"socket:\[(\d+)\]", target)
            if match:
                inodes.add(int(match.group(1)))
    except OSError:
        pass
    return inodes


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


class Script:
    def __init__(self, source, build, config):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        env.update(LMV_SKIP_SETUP="1", LMV_BUILD_DIR=build, XDG_CONFIG_HOME=config)
        self.process = subprocess.Popen(
            ["bash", os.path.join(source, "scripts", "run_wizard.sh")], env=env,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            start_new_session=True, text=True)
        self.group = self.process.pid
        self.lines = []
        self.queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.queue.put(line.rstrip("\n"))
        self.queue.put(None)

    def wait_for(self, pattern, limit):
        until = time.monotonic() + limit
        while time.monotonic() < until:
            try:
                line = self.queue.get(timeout=0.5)
            except queue.Empty:
                continue
            if line is None:
                raise Failure("the script ended early:\n" + "\n".join(self.lines))
            self.lines.append(line)
            match = re.search(pattern, line)
            if match:
                return match
        raise Failure("the script never printed /%s/:\n%s" % (pattern, "\n".join(self.lines)))

    def end(self):
        """SIGTERM to the script; its trap ends what it started. True when all is gone."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        until = time.monotonic() + END_LIMIT
        while time.monotonic() < until:
            if self.process.poll() is not None and not group_pids(self.group):
                return True
            time.sleep(0.1)
        return False

    def kill_all(self):
        try:
            os.killpg(self.group, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass


def window_geometry(display):
    """The wizard's window: (id, (x, y, width, height) of its inside)."""
    out = subprocess.run(["xwininfo", "-display", display, "-name", "Lumavika Wizard"],
                         capture_output=True, text=True, timeout=10)
    if out.returncode != 0:
        raise Failure("no window named \"Lumavika Wizard\" on %s: %s" % (display, out.stderr.strip()))
    values = {}
    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height", "Map State"):
        match = re.search(r"^\s*%s:\s*(\S+)" % re.escape(key), out.stdout, re.M)
        values[key] = match.group(1) if match else None
    if values["Map State"] != "IsViewable":
        raise Failure("the wizard's window is not shown: " + str(values["Map State"]))
    window_id = re.search(r"Window id: (0x[0-9a-fA-F]+)", out.stdout).group(1)
    keys = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
    return window_id, tuple(int(values[k]) for k in keys)


def frame_extents(display, window_id):
    """(left, right, top, bottom) of the frame the window manager put around
    the window; a window without a manager has none."""
    out = subprocess.run(["xprop", "-display", display, "-id", window_id, "_NET_FRAME_EXTENTS"],
                         capture_output=True, text=True, timeout=10)
    match = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out.stdout)
    if not match:
        raise Failure("the wizard's window has no frame (no window manager?): %s" % (out.stdout + out.stderr).strip())
    left, right, top, bottom = (int(v) for v in match.groups())
    if top < 10:
        raise Failure("the wizard's window has no title bar: frame extents %s" % (match.groups(),))
    return left, right, top, bottom


def check_frame(client, window, extents, banner):
    """None when the frame shows the wizard's window in its frame, else what is wrong."""
    x0, y0, w, h = window
    left, right, top, bottom = extents
    black = (0, 0, 0)
    # The desktop around the frame is the virtual display's black root.
    outer_right, outer_bottom = x0 + w + right, y0 + h + bottom
    for x, y in ((client.width - 1, client.height - 1), (outer_right + 3, y0 - top + 3), (x0 + 3, outer_bottom + 3),
                 (x0 - left - 4, y0 + h // 2)):
        if 0 <= x < client.width and 0 <= y < client.height and client.pixel(x, y) != black:
            return "the desktop at (%d, %d) is not black" % (x, y)
    # The title bar above the window is drawn across the window's width.
    for y in range(y0 - top + 2, y0 - 2, 3):
        dark = sum(client.pixel(x, y) == black for x in range(x0, x0 + w, 4))
        if dark > w // 4 // 10:
            return "the title bar's row %d is not drawn" % y
    # The window is drawn where it is: no black rows or columns inside it.
    for y in range(y0, y0 + h, max(1, h // 40)):
        if all(client.pixel(x, y) == black for x in range(x0, x0 + w, 4)):
            return "row %d of the window is empty" % y
    # Its banner: the wizard's artwork across the top, compared cell by cell.
    bw, bh, channels, rows = banner
    banner_height = round(w * bh / bw)  # across the window, in the picture's proportions
    background = client.pixel(x0 + w - 3, y0 + h - 3)

    def art(x, y):
        px = rows[y][x * channels:(x + 1) * channels]
        alpha = px[3] / 255 if channels == 4 else 1.0
        return tuple(px[i] * alpha + background[i] * (1 - alpha) for i in range(3))

    cells_x, cells_y, inset = 8, 2, 3
    for cy in range(cells_y):
        for cx in range(cells_x):
            fx0 = x0 + w * cx // cells_x + inset
            fx1 = x0 + w * (cx + 1) // cells_x - inset
            fy0 = y0 + banner_height * cy // cells_y + inset
            fy1 = y0 + banner_height * (cy + 1) // cells_y - inset
            shown = mean_colour(client.pixel, fx0, fy0, fx1, fy1)
            ax0, ax1 = (fx0 - x0) * bw // w, (fx1 - x0) * bw // w
            ay0, ay1 = (fy0 - y0) * bh // banner_height, (fy1 - y0) * bh // banner_height
            drawn = mean_colour(art, ax0, ay0, ax1, ay1)
            if max(abs(a - b) for a, b in zip(shown, drawn)) > 24:
                return "banner cell (%d, %d) shows %s where the artwork has %s" % (
                    cx, cy, [round(v) for v in shown], [round(v) for v in drawn])
    return None


def run(source, build):
    banner = read_png(os.path.join(source, "tools", "lumavika_wizard", "res", "banner.png"))
    with tempfile.TemporaryDirectory() as config:
        script = Script(source, build, config)
        try:
            # It says what will happen before anything else (the build comes next).
            script.wait_for(r"virtual X display \(Xvfb\)", 10)
            if not script.lines[0].startswith("No display found"):
                raise Failure("the notice is not the first thing the script says:\n" + "\n".join(script.lines))
            script.wait_for(r"127\.0\.0\.1 only", 5)
            script.wait_for(r"Demo update server: http://127\.0\.0\.1:", START_LIMIT)
            display = script.wait_for(r"virtual display (:\d+)\.", START_LIMIT).group(1)
            host, port = script.wait_for(r"VNC address: (127\.0\.0\.1):(\d+)", 10).groups()
            window_id, window = window_geometry(display)
            extents = frame_extents(display, window_id)

            client = RfbClient(host, int(port))
            try:
                client.handshake()
                if (client.width, client.height) != (1280, 800):
                    raise Failure("the virtual display is %dx%d" % (client.width, client.height))
                # The first whole frame should show the dialog; the window may
                # still be on its way into the VNC server's copy, so a few more
                # frames are allowed within a bound.
                frames, problem = 0, "no frame"
                until = time.monotonic() + FRAME_LIMIT
                while time.monotonic() < until:
                    client.frame()
                    frames += 1
                    problem = check_frame(client, window, extents, banner)
                    if problem is None:
                        break
                    time.sleep(0.2)
                shot = os.path.join(os.environ.get("LMV_SCREENSHOT_DIR") or os.path.join(build, "screenshots"),
                                    "demo_first_window.png")
                client.save_png(shot)
                if problem is not None:
                    raise Failure("after %d frames: %s (the last frame is %s)" % (frames, problem, shot))
                print("frame %d of %dx%d shows the wizard's window at %s in a frame %s (saved as %s)"
                      % (frames, client.width, client.height, window, extents, shot))
            finally:
                client.close()

            # Nothing the script started listens beyond 127.0.0.1.
            listeners = listening_sockets()
            seen = []
            for pid in group_pids(script.group):
                inodes = socket_inodes(pid)
                for inode, address, lport, family in listeners:
                    if inode in inodes:
                        seen.append((process_name(pid), family, address, lport))
            wrong = [s for s in seen if not (s[1] == "ipv4" and s[2] == "0100007F")]
            if wrong:
                raise Failure("listening beyond 127.0.0.1: %s" % wrong)
            names = {s[0] for s in seen}
            if int(port) not in {s[3] for s in seen} or "lmv_demo_server" not in names:
                raise Failure("the VNC server's and the demo server's sockets were not found: %s" % seen)
            print("listening sockets of the started processes: %s" % seen)
        finally:
            ended = script.end()
            if not ended:
                left = [(pid, process_name(pid)) for pid in group_pids(script.group)]
                script.kill_all()
                raise Failure("the script left processes behind: %s" % left)
    print("\n".join(script.lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    try:
        run(os.path.abspath(args.source), os.path.abspath(args.build))
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
