"""What the end-to-end tests stand on: a private X server, a real tray host, a sound server,
the station simulator and the applet, all in one temporary home that goes away afterwards.

Only the standard library: these tests run on a bare machine with nothing but install-deps.
"""

import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

# Every wait polls its condition; this stretches all of them on a slow machine.
TIME_SCALE = float(os.environ.get("ZEPHRA_E2E_TIME_SCALE", "1"))

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


class Failure(Exception):
    pass


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def wait_for(what, condition, timeout, interval=0.2):
    """Polls condition until it answers something true, which is returned."""
    deadline = time.monotonic() + timeout * TIME_SCALE
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout * TIME_SCALE:.0f} s waiting for {what}")
        time.sleep(interval)


def _child_setup():
    # Own process group, so that stopping a process also stops what it started; and gone
    # with us if the runner itself is killed.
    os.setsid()
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


# ---------------------------------------------------------------------------------------------
# Icons and screenshots


def read_ico(path, size=16):
    """The size x size image of an .ico file as a row-major list of (r, g, b), None where the
    AND mask makes a pixel transparent. Paletted images (1, 4 or 8 bits) only, as ours are."""
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise Failure(f"{path}: not an icon file")
    entries = []
    for i in range(count):
        w, h, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append((w or 256, h or 256, length, offset))
    exact = [e for e in entries if e[0] == size and e[1] == size]
    entry = exact[0] if exact else max(entries)
    image = _decode_dib(data, entry[3], path)
    if entry[0] == size:
        return image
    # Only a picture with nothing opaque can be predicted after the platform scales it.
    if any(p is not None for p in image):
        raise Failure(f"{path}: no {size}x{size} image, and the larger one is not blank")
    return [None] * (size * size)


def _decode_dib(data, offset, path):
    (header, width, height2, _, bits, compression) = struct.unpack_from("<IiiHHI", data, offset)
    colours = struct.unpack_from("<I", data, offset + 32)[0]
    height = height2 // 2
    if compression != 0 or bits not in (1, 4, 8):
        raise Failure(f"{path}: unsupported image ({bits} bits, compression {compression})")
    colours = colours or (1 << bits)
    palette_at = offset + header
    palette = [
        (data[palette_at + 4 * i + 2], data[palette_at + 4 * i + 1], data[palette_at + 4 * i])
        for i in range(colours)
    ]
    xor_at = palette_at + 4 * colours
    xor_stride = ((width * bits + 31) // 32) * 4
    and_at = xor_at + xor_stride * height
    and_stride = ((width + 31) // 32) * 4
    pixels = []
    for y in range(height):
        row = height - 1 - y  # bottom-up
        for x in range(width):
            masked = data[and_at + row * and_stride + x // 8] & (0x80 >> (x % 8))
            bit = x * bits
            byte = data[xor_at + row * xor_stride + bit // 8]
            index = (byte >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
            pixels.append(None if masked else palette[index])
    return pixels


class Shot:
    """One screenshot of the whole screen."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def px(self, x, y):
        i = 3 * (y * self.width + x)
        return (self.rgb[i], self.rgb[i + 1], self.rgb[i + 2])

    def region(self, x, y, w, h):
        return [self.px(x + i, y + j) for j in range(h) for i in range(w)]

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb)


def parse_ppm(data):
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not m or m.group(3) != b"255":
        raise Failure("screenshot is not an 8-bit PPM")
    w, h = int(m.group(1)), int(m.group(2))
    return Shot(w, h, data[m.end() : m.end() + 3 * w * h])


def ring_background(shot, x0, y0, size=16):
    """The most common colour of the one-pixel ring around an icon's square: what the host
    draws behind a transparent pixel."""
    ring = []
    for i in range(-1, size + 1):
        for x, y in ((x0 + i, y0 - 1), (x0 + i, y0 + size), (x0 - 1, y0 + i), (x0 + size, y0 + i)):
            if 0 <= x < shot.width and 0 <= y < shot.height:
                ring.append(shot.px(x, y))
    return max(set(ring), key=ring.count) if ring else None


def icon_mismatches(shot, x0, y0, image, size=16):
    """Pixels of the square at (x0, y0) that differ from the icon: every opaque pixel must be
    exactly its colour, every transparent one the host's background."""
    if x0 < 1 or y0 < 1 or x0 + size >= shot.width or y0 + size >= shot.height:
        return size * size
    background = ring_background(shot, x0, y0, size)
    bad = 0
    for i, want in enumerate(image):
        got = shot.px(x0 + i % size, y0 + i // size)
        if got != (background if want is None else want):
            bad += 1
    return bad


def find_icons(shot, image, area, size=16):
    """Top-left corners of the places in area (x, y, w, h) where the icon shows exactly."""
    opaque = [(i % size, i // size, p) for i, p in enumerate(image) if p is not None]
    if not opaque:
        raise Failure("cannot search for a blank icon")
    ax, ay, aw, ah = area
    fx, fy, first = opaque[0]
    for y in range(max(ay, 1), min(ay + ah, shot.height - size - 1)):
        for x in range(max(ax, 1), min(ax + aw, shot.width - size - 1)):
            if shot.px(x + fx, y + fy) != first:
                continue
            if all(shot.px(x + dx, y + dy) == p for dx, dy, p in opaque):
                if icon_mismatches(shot, x, y, image, size) == 0:
                    yield (x, y)


def find_icon(shot, image, area, size=16):
    """Top-left corner of the first place in area where the icon shows exactly."""
    return next(find_icons(shot, image, area, size), None)


def replicate(image, size, base=16):
    """A base x base image in a size x size square as the applet draws it: each pixel repeated
    by the largest whole factor that fits, centred, transparent around."""
    factor = max(1, size // base)
    offset = (size - base * factor) // 2
    out = [None] * (size * size)
    for y in range(base * factor):
        for x in range(base * factor):
            out[(y + offset) * size + x + offset] = image[(y // factor) * base + x // factor]
    return out


# ---------------------------------------------------------------------------------------------
# Processes and the session


class Proc:
    def __init__(self, name, popen, log_path):
        self.name, self.popen, self.log_path = name, popen, log_path

    @property
    def pid(self):
        return self.popen.pid

    def alive(self):
        return self.popen.poll() is None

    def log_text(self):
        try:
            return open(self.log_path, errors="replace").read()
        except OSError:
            return ""


PANEL_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{size}"/>
      <property name="icon-size" type="uint" value="{icon_size}"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="{grey}"/>
        <value type="double" value="{grey}"/>
        <value type="double" value="{grey}"/>
        <value type="double" value="1"/>
      </property>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="square-icons" type="bool" value="false"/>
      <property name="icon-size" type="int" value="{icon_size}"/>
    </property>
  </property>
</channel>
"""

# lxqt-panel with nothing but its Status Notifier plugin, on the same grey as xfce4-panel's.
LXQT_PANEL_CONF = """[General]
__userfile__=true
panels=panel1

[panel1]
plugins=statusnotifier
position=Top
desktop=0
panelSize={size}
iconSize={icon_size}
lineCount=1
width=100
width-percent=true
hidable=false
background-color=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\x80\\x80\\x80\\x80\\x80\\x80\\0\\0)
opacity=100

[statusnotifier]
type=statusnotifier
"""

SCREEN = (400, 300)
WATCHER = "org.kde.StatusNotifierWatcher"
TRAY_AREA = (0, 0, SCREEN[0], 40)  # both hosts sit at the top edge


class Session:
    """One test's world. Use as a context manager: everything started is stopped on exit."""

    def __init__(self, name):
        self.name = name
        self.dir = tempfile.mkdtemp(prefix=f"zephra-e2e-{name}-")
        self.home = os.path.join(self.dir, "home")
        self.runtime = os.path.join(self.dir, "runtime")
        paths = {
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_RUNTIME_DIR": self.runtime,
        }
        for p in paths.values():
            os.makedirs(p, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.bin = os.path.join(self.dir, "bin")
        os.makedirs(self.bin)
        self.opened_log = os.path.join(self.dir, "opened.txt")
        self._write_opener()
        # A clean environment: nothing of the caller's desktop, bus, sound server or proxy.
        self.env = {
            "PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
            "GSETTINGS_BACKEND": "memory",
            "QT_QPA_PLATFORM": "xcb",
            **paths,
        }
        for keep in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
            if keep in os.environ:
                self.env[keep] = os.environ[keep]
        lsan = os.environ.get("LSAN_OPTIONS", "")
        self.env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + "suppressions=" + here("lsan.supp")
        self.procs = []
        self.screen = SCREEN
        self.display = None
        self.failed = False

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        self.failed = kind is not None
        self.close()
        return False

    def _write_opener(self):
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf \'%%s\\n\' "$*" >> "%s"\n' % self.opened_log)
        os.chmod(opener, 0o755)

    def opened(self):
        try:
            return open(self.opened_log).read().splitlines()
        except OSError:
            return []

    # --- processes

    def spawn(self, name, argv, stdout=None, pass_fds=(), env=None, stdin=subprocess.DEVNULL):
        log_path = os.path.join(self.dir, f"{name}.log")
        out = open(log_path, "ab")
        popen = subprocess.Popen(
            argv,
            env={**self.env, **(env or {})},
            cwd=self.dir,
            stdin=stdin,
            stdout=stdout if stdout is not None else out,
            stderr=out,
            pass_fds=pass_fds,
            preexec_fn=_child_setup,
        )
        out.close()
        proc = Proc(name, popen, log_path)
        self.procs.append(proc)
        return proc

    def stop(self, proc, sig=signal.SIGTERM, grace=5.0):
        if proc.alive():
            try:
                os.killpg(proc.pid, sig)
            except ProcessLookupError:
                pass
            try:
                proc.popen.wait(grace)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.popen.wait(5)
        # Whatever it started in its group goes too (an opener, a pulse client).
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        if proc in self.procs:
            self.procs.remove(proc)

    def run(self, argv, timeout=20, check=True):
        result = subprocess.run(
            argv,
            env=self.env,
            cwd=self.dir,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=timeout * TIME_SCALE,
        )
        if check and result.returncode != 0:
            raise Failure(
                f"{' '.join(argv)} failed ({result.returncode}): {result.stderr.decode(errors='replace')}"
            )
        return result.stdout.decode(errors="replace")

    def close(self):
        for proc in reversed(list(self.procs)):
            self.stop(proc, grace=3.0)
        self._reap_strays()
        if self.failed:
            self.dump_logs()
        keep = os.environ.get("ZEPHRA_E2E_KEEP", "")
        if keep == "always" or (self.failed and keep):
            log(f"kept {self.dir}")
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    def _strays(self, command=None):
        # Services that a bus started for us (xfconfd and the like) carry our runtime folder in
        # their environment; nothing else on the machine does.
        mark = ("XDG_RUNTIME_DIR=" + self.runtime).encode()
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or int(pid) == os.getpid():
                continue
            try:
                env = open(f"/proc/{pid}/environ", "rb").read().split(b"\0")
                name = open(f"/proc/{pid}/comm").read().strip()
            except OSError:
                continue
            if mark in env and command in (None, name):
                found.append(int(pid))
        return found

    def _reap_strays(self, command=None):
        for round in range(2):
            strays = self._strays(command)
            if not strays:
                return
            for pid in strays:
                try:
                    os.kill(pid, signal.SIGTERM if round == 0 else signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(1.0)

    def dump_logs(self):
        for name in sorted(os.listdir(self.dir)):
            if name.endswith(".log"):
                text = open(os.path.join(self.dir, name), errors="replace").read()
                print(f"----- {name} (last 3000 characters)\n{text[-3000:]}", flush=True)

    # --- the X server

    def start_xvfb(self, size=None):
        read_end, write_end = os.pipe()
        self.screen = size or SCREEN
        w, h = self.screen
        self.xvfb = self.spawn(
            "xvfb",
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{w}x{h}x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,),
        )
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30 * TIME_SCALE
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or not self.xvfb.alive():
                raise Failure("Xvfb did not start: " + self.xvfb.log_text())
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb closed its display pipe: " + self.xvfb.log_text())
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        log(f"Xvfb on {self.display}")

    def screenshot(self):
        data = subprocess.run(
            ["import", "-window", "root", "-depth", "8", "ppm:-"],
            env=self.env, capture_output=True, timeout=30 * TIME_SCALE,
        ).stdout
        return parse_ppm(data)

    def window_tree(self):
        return self.run(["xwininfo", "-root", "-tree"], check=False)

    def windows_named(self, title):
        """The ids of the mapped windows with exactly this title."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                       check=False)
        return [int(line) for line in out.split()]

    def window_geometry(self, window):
        """(x, y, width, height) of a window on the screen, its frame left out."""
        out = self.run(["xwininfo", "-id", str(window)])
        fields = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", out, re.M))
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def save_window(self, window, path):
        self.run(["import", "-window", str(window), path])

    # --- tray hosts

    def start_trayer(self):
        proc = self.spawn(
            "trayer",
            ["trayer", "--edge", "top", "--align", "left", "--widthtype", "request", "--height", "24",
             "--SetDockType", "true", "--expand", "false", "--transparent", "false"],
        )
        wait_for("trayer's panel", lambda: re.search(r'"panel": \("panel" "trayer"\)', self.window_tree()), 20)
        self.trayer = proc
        return proc

    def start_bus(self):
        proc = self.spawn(
            "dbus",
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE,
        )
        line = proc.popen.stdout.readline().decode().strip()
        if not line:
            raise Failure("dbus-daemon gave no address: " + proc.log_text())
        self.env["DBUS_SESSION_BUS_ADDRESS"] = line
        self.bus = proc
        return proc

    def start_xfce_panel(self, size=26, icon_size=16, env=None, grey=None):
        """icon_size 0: the panel sizes its icons to fit itself. grey: its background's red,
        green and blue, 0 to 255 (a middle grey unless told)."""
        self._reap_strays("xfconfd")  # it would serve the settings it read before
        channel = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channel, exist_ok=True)
        with open(os.path.join(channel, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_XML.replace("{size}", str(size)).replace("{icon_size}", str(icon_size))
                    .replace("{grey}", "0.5" if grey is None else repr(grey / 255)))
        proc = self.spawn("xfce4-panel", ["xfce4-panel", "--disable-wm-check"], env=env)
        self._await_watcher()
        self.panel = proc
        return proc

    def start_lxqt_panel(self, size=26, icon_size=16, env=None):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "lxqt")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "panel.conf"), "w") as f:
            f.write(LXQT_PANEL_CONF.replace("{size}", str(size)).replace("{icon_size}", str(icon_size)))
        proc = self.spawn("lxqt-panel", ["lxqt-panel"], env=env)
        self._await_watcher()
        self.panel = proc
        return proc

    def stop_panel(self):
        self.stop(self.panel, signal.SIGKILL)
        wait_for("the watcher to leave the bus", lambda: not self.name_has_owner(WATCHER), 10)

    def _await_watcher(self):
        wait_for("the panel's StatusNotifierItem watcher", lambda: self.name_has_owner(WATCHER), 30)

    # --- D-Bus, through gdbus

    def gdbus_call(self, dest, path, method, *args, check=True):
        return self.run(
            ["gdbus", "call", "--session", "--dest", dest, "--object-path", path, "--method", method, "--", *args],
            check=check,
        )

    def name_has_owner(self, name):
        out = self.gdbus_call("org.freedesktop.DBus", "/", "org.freedesktop.DBus.NameHasOwner", name, check=False)
        return "true" in out

    def dbus_property(self, dest, path, interface, prop):
        return self.gdbus_call(dest, path, "org.freedesktop.DBus.Properties.Get", interface, prop)

    def registered_items(self):
        out = self.dbus_property(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems")
        return re.findall(r"'([^']*)'", out)

    # --- sound

    def start_pulse(self):
        self.spawn(
            "pulseaudio",
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--log-target=stderr", "-L", "module-null-sink sink_name=capture",
             "-L", "module-native-protocol-unix", "-L", "module-always-sink"],
        )
        socket_path = os.path.join(self.runtime, "pulse", "native")
        wait_for("the PulseAudio socket", lambda: os.path.exists(socket_path), 20)
        wait_for("PulseAudio to answer", lambda: self.run(["pactl", "info"], check=False).find("capture") >= 0, 20)
        self.run(["pactl", "set-default-sink", "capture"], check=False)

    def start_recorder(self, rate=22050):
        self.recording = os.path.join(self.dir, "capture.raw")
        self.record_rate = rate
        out = open(self.recording, "wb")
        proc = self.spawn(
            "parec",
            ["parec", "--raw", "-d", "capture.monitor", "--format=s16le", f"--rate={rate}", "--channels=1",
             "--latency-msec=20"],
            stdout=out,
        )
        out.close()
        # Recording has begun once bytes (silence) flow.
        wait_for("the recorder to run", lambda: os.path.getsize(self.recording) > rate, 20)
        return proc

    def recorded_bytes(self):
        return os.path.getsize(self.recording)

    def loudest(self, start, end):
        """Largest absolute sample between two byte offsets of the recording."""
        with open(self.recording, "rb") as f:
            f.seek(start & ~1)
            data = f.read(max(0, (end & ~1) - (start & ~1)))
        samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
        return max((abs(s) for s in samples), default=0)


def here(*parts):
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), *parts)


def main_guard(run, done="PASS"):
    """Runs the test; a stop signal (ctest's timeout) still lets the session clean up."""

    def stop(signum, frame):
        raise Failure(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        run()
    except Failure as e:
        log(f"FAIL: {e}")
        sys.exit(1)
    if done:
        log(done)
