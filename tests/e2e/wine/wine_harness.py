"""What the Windows build's end-to-end tests stand on: Xvfb, a Wine prefix of the test's own
with Wine's desktop shell drawing the taskbar, the station simulator and Zephra.exe.

The X server, the processes, the opener, the icon files and the tray's checks come from the
Linux suite; what is added here is Wine itself.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402
import tray_tests  # noqa: E402
from harness import SCREEN, TIME_SCALE, Failure, Session, icon_mismatches, log  # noqa: E402

# Wine's desktop fills the X screen. Its taskbar is the bottom 20 rows; the tray's slots are
# 20 pixels wide from the right end, and a 16 by 16 icon sits 2 pixels into its slot.
DESKTOP = "shell"


def first_slot(screen):
    return (screen[0] - 18, screen[1] - 18)

# Programs started with a plain "wine" join this desktop, with explorer's taskbar on it.
DESKTOP_REG = """REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="%s"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"%s"="%dx%d"
"""

ASOUNDRC = """pcm.!default {
    type file
    slave.pcm "null"
    file "%s"
    format "raw"
}
"""


class WineSession(Session):
    """One test's world: everything started is stopped, and the prefix goes, on exit."""

    def __init__(self, name, screen=SCREEN):
        super().__init__(name)
        self.screen = screen
        self.prefix = os.path.join(self.dir, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        tmp = os.path.join(self.dir, "tmp")  # wineserver's socket folder goes here
        os.makedirs(tmp)
        self.env.update(
            {
                "WINEPREFIX": self.prefix,
                "WINEARCH": "win64",
                "WINEDEBUG": "-all",
                "WINEDLLOVERRIDES": "mscoree,mshtml=",
                "TMPDIR": tmp,
            }
        )
        self.wineserver = None
        self.capture = None
        self.immutable = []
        self.wine_runs = 0

    def start_xvfb(self):
        # The harness knows one screen size; a dialog needs more room than the tray does.
        shared = harness.SCREEN
        harness.SCREEN = self.screen
        try:
            super().start_xvfb()
        finally:
            harness.SCREEN = shared

    def close(self):
        if self.wineserver is not None:
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=30)
            try:
                self.wineserver.popen.wait(20 * TIME_SCALE)
            except subprocess.TimeoutExpired:
                log("wineserver did not end after -k")
        for path in self.immutable:
            subprocess.run(["chattr", "-i", path], capture_output=True)
        super().close()

    def make_unwritable(self, path):
        """Read-only for Windows and for us; as root, which writes read-only files all the same,
        immutable as well."""
        os.chmod(path, 0o444)
        if os.geteuid() == 0:
            self.run(["chattr", "+i", path])
            self.immutable.append(path)

    def capture_sound(self):
        """Before Wine starts: ALSA's default device writes everything played into one file."""
        self.capture = os.path.join(self.dir, "sound.raw")
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write(ASOUNDRC % self.capture)

    def captured(self):
        try:
            return open(self.capture, "rb").read()
        except OSError:
            return b""

    def start_wine(self):
        """A booted prefix whose programs join one desktop with explorer's taskbar."""
        # Our own server, started in the foreground, so that no other test's holds our pipes;
        # it gives up at once unless the prefix's folder is there.
        os.makedirs(self.prefix)
        self.wineserver = self.spawn("wineserver", ["wineserver", "-f", "-p"])
        started = time.monotonic()
        self.wine("wineboot", "--init", timeout=120)
        log(f"prefix booted in {time.monotonic() - started:.1f} s")
        settings = os.path.join(self.dir, "desktop.reg")
        with open(settings, "w") as f:
            f.write(DESKTOP_REG % (DESKTOP, DESKTOP, *self.screen))
        self.wine("regedit", "/S", settings)

    def wine(self, *argv, timeout=60):
        """Runs a Wine program to its end and answers its output. The output goes to a log of
        its own, not to a pipe: the programs it starts (services, explorer) would hold a pipe
        open long after it ended."""
        self.wine_runs += 1
        proc = self.spawn(f"wine-{self.wine_runs}-{os.path.basename(argv[0])}", ["wine", *argv])
        try:
            code = proc.popen.wait(timeout * TIME_SCALE)
        except subprocess.TimeoutExpired:
            raise Failure(f"wine {' '.join(argv)} did not end within {timeout} s")
        self.procs.remove(proc)
        if code != 0:
            raise Failure(f"wine {' '.join(argv)} failed ({code}): {proc.log_text()[-2000:]}")
        return proc.log_text()

    def reg_values(self, key):
        """The values under a key as {name: (type, data)}, read from the running registry with
        "reg query" (user.reg is written lazily); {} when the key does not exist."""
        try:
            out = self.wine("reg", "query", key)
        except Failure:
            return {}
        values = {}
        for line in out.splitlines():
            match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s*(.*?)\s*$", line)
            if match:
                values[match[1]] = (match[2], match[3])
        return values

    def set_reg_values(self, key, values):
        """Writes {name: int or str} under the key: ints as DWORDs, strs as texts."""
        lines = ["REGEDIT4", "", f"[{key.replace('HKCU', 'HKEY_CURRENT_USER')}]"]
        for name, value in values.items():
            if isinstance(value, int):
                lines.append(f'"{name}"=dword:{value:08x}')
            else:
                text = value.replace("\\", "\\\\").replace('"', '\\"')
                lines.append(f'"{name}"="{text}"')
        path = os.path.join(self.dir, f"values-{self.wine_runs}.reg")
        with open(path, "w") as f:
            f.write("\r\n".join(lines) + "\r\n")
        self.wine("regedit", "/S", path)

    def wine_pids(self, image):
        """Host pids of the prefix's processes whose command line names image (Zephra.exe)."""
        mark = ("WINEPREFIX=" + self.prefix).encode()
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                env = open(f"/proc/{pid}/environ", "rb").read().split(b"\0")
                cmdline = open(f"/proc/{pid}/cmdline", "rb").read().lower()
            except OSError:
                continue
            if mark in env and image.lower().encode() in cmdline:
                found.append(int(pid))
        return found

    def windows_of_class(self, klass):
        out = self.run(["xdotool", "search", "--onlyvisible", "--class", klass], check=False)
        return [int(w) for w in out.split()]


class Tray(tray_tests.Tray):
    """The icon in the first slot of Wine's taskbar, compared pixel by pixel with our .ico files.
    The slot is known, so a blank icon can be judged there from the start."""

    def __init__(self, session, icons_dir):
        super().__init__(session, icons_dir)
        self.pos = first_slot(session.screen)

    def park_mouse(self):
        # Away from the taskbar, so that nothing is drawn hovered.
        w, h = self.session.screen
        self.session.run(["xdotool", "mousemove", str(w // 2), str(h // 2)])

    def shows(self, group, shot=None):
        shot = shot or self.session.screenshot()
        return icon_mismatches(shot, *self.pos, self.image(group)) == 0


def wave_data(path):
    """The samples of a RIFF WAVE file: its data chunk's bytes."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure(f"{path}: not a WAVE file")
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at : at + 4], int.from_bytes(data[at + 4 : at + 8], "little")
        if kind == b"data":
            return data[at + 8 : at + 8 + size]
        at += 8 + size + (size & 1)
    raise Failure(f"{path}: no data chunk")


def x_class_of(exe_path):
    # Wine names a program's X window class after its file, in lower case.
    return re.escape(os.path.basename(exe_path).lower())
