#!/usr/bin/env python3
"""End-to-end tests on Wayland: sway headless with waybar's tray (a StatusNotifierItem host that
reads the dbusmenu), the applet on Qt's Wayland plugin, screenshots with grim, keys with wtype.

    wayland_tests.py --applet PATH --station PATH --icons DIR --port N TEST

sway refuses to run as root: as root the test moves into a network namespace of its own and
then runs everything as nobody, from copies of the programs in a folder nobody owns.
"""

import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from wayland_wire import BTN_RIGHT, VirtualPointer  # noqa: E402
from harness import Failure, Session, find_icon, here, log, main_guard, parse_ppm, wait_for  # noqa: E402
from tray_tests import (  # noqa: E402
    MENU_LABELS,
    SETTING_NAMES,
    Station,
    Tray,
    World,
    base_units_of,
    icon_for_speed,
    parse_arguments,
    read_settings,
)

SCREEN = (1024, 768)
BAR_HEIGHT = 24
BAR_AREA = (0, 0, SCREEN[0], BAR_HEIGHT)
NOBODY = 65534

# The client sizes on X11 (Xvfb, the same 9 point DejaVu Sans). Qt's Wayland plugin draws that
# font at 13 pixels where X11 draws it at 12, so the Wayland dialogs are larger by about that;
# a layout that lost its way would be twice as wide.
X11_SIZES = {"Options": (590, 368), "About Zephra": (508, 557)}
SIZE_TOLERANCE = 0.12

SWAY_CONFIG = """xwayland disable
output HEADLESS-1 resolution {w}x{h} bg #336699 solid_color
default_border normal 2
bar {{
{bar}
}}
"""
BARS = {
    "waybar": "  swaybar_command waybar",
    # sway's own bar, with its tray and nothing else
    "swaybar": "  position top\n  tray_output *",
}

WAYBAR_CONFIG = {"position": "top", "height": BAR_HEIGHT, "modules-left": [],
                 "modules-right": ["tray"], "tray": {"icon-size": 16, "spacing": 4}}
# The tray away from the screen's edge, so that the icon has background all round.
WAYBAR_STYLE = "* { font-family: sans-serif; font-size: 12px; min-height: 0; }\n" \
               "window#waybar { background: #808080; }\n#tray { padding: 0 8px; }\n"


def drop_privileges(paths):
    """As root: a network of our own with only loopback, then nobody for the rest of the run,
    in a temporary folder of its own that holds copies of paths (the build may lie in a folder
    nobody cannot enter, root's home on CI). Answers the copies and the folder."""
    # The harness's own, while still root: the sessions made later then find it entered.
    if harness.private_network() != "private":
        raise Failure("no network namespace of the test's own")
    # Under /tmp itself: a TMPDIR of root's own may be a folder that nobody cannot pass.
    folder = tempfile.mkdtemp(prefix="zephra-wayland-", dir="/tmp")
    copies = []
    for path in paths:
        target = os.path.join(folder, "programs", os.path.basename(path.rstrip("/")))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        (shutil.copytree if os.path.isdir(path) else shutil.copy2)(path, target)
        copies.append(target)
    for directory, names, files in os.walk(folder):
        for name in [directory, *(os.path.join(directory, n) for n in names + files)]:
            os.chown(name, NOBODY, NOBODY)
    os.environ["TMPDIR"] = folder
    tempfile.tempdir = None
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)
    return copies, folder


class Wayland(Session):
    def __init__(self, name, lsan_suppressions):
        super().__init__(name)
        lsan = os.environ.get("LSAN_OPTIONS", "")
        self.env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + "suppressions=" + lsan_suppressions
        self.env["QT_QPA_PLATFORM"] = "wayland"
        # The widgets draw into shared memory; no GPU here, and its EGL side would load Mesa.
        self.env["QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"] = "none"
        # Qt's Wayland plugin leaves libwayland-client's objects at exit, and is unloaded before
        # the leak check, which then cannot say whose they are: our own code's leaks are the
        # X11 tests' and the unit tests' to find.
        asan = os.environ.get("ASAN_OPTIONS", "")
        self.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        self.env.pop("DISPLAY", None)
        self.screen = SCREEN

    def start_sway(self, bar="waybar"):
        config = self.env["XDG_CONFIG_HOME"]
        os.makedirs(os.path.join(config, "sway"))
        os.makedirs(os.path.join(config, "waybar"))
        with open(os.path.join(config, "sway", "config"), "w") as f:
            f.write(SWAY_CONFIG.format(w=SCREEN[0], h=SCREEN[1], bar=BARS[bar]))
        with open(os.path.join(config, "waybar", "config"), "w") as f:
            json.dump(WAYBAR_CONFIG, f)
        with open(os.path.join(config, "waybar", "style.css"), "w") as f:
            f.write(WAYBAR_STYLE)
        self.sway = self.spawn("sway", ["sway"], env={"WLR_BACKENDS": "headless",
                                                      "WLR_RENDERER": "pixman",
                                                      "WLR_LIBINPUT_NO_DEVICES": "1"})

        def sockets():
            names = os.listdir(self.runtime)
            wayland = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (wayland[0], ipc[0]) if wayland and ipc else None

        def started():
            if not self.sway.alive():
                raise Failure("sway ended: " + self.sway.log_text()[-2000:])
            return sockets()

        wayland, ipc = wait_for("sway's sockets", started, 20)
        self.env["WAYLAND_DISPLAY"] = wayland
        self.env["SWAYSOCK"] = os.path.join(self.runtime, ipc)
        wait_for(f"{bar}'s StatusNotifierItem watcher", lambda: self.name_has_owner(
            "org.kde.StatusNotifierWatcher"), 30)
        log(f"sway on {wayland} with {bar}")

    def screenshot(self, geometry=None):
        argv = ["grim", "-t", "ppm", *(["-g", geometry] if geometry else []), "-"]
        return parse_ppm(self.run_bytes(argv))

    def run_bytes(self, argv):
        result = subprocess.run(argv, env=self.env, cwd=self.dir, capture_output=True, timeout=30)
        if result.returncode != 0:
            raise Failure(f"{argv[0]} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout

    def windows(self):
        """{title: (x, y, width, height)} of every toplevel, the client area without decoration."""
        tree = json.loads(self.run(["swaymsg", "-t", "get_tree", "-r"]))
        found = {}

        def walk(node):
            if node.get("app_id") is not None or node.get("window") is not None:
                r, w = node["rect"], node["window_rect"]
                found[node.get("name")] = (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(tree)
        return found

    def keys(self, *names):
        # The virtual keyboard is new to the seat each time: give the client a moment to take it.
        argv = ["wtype", "-s", "400"]
        for name in names:
            argv += ["-k", name, "-s", "150"]
        self.run(argv)


class WaylandWorld(World):
    def start(self, bar="waybar", **station):
        self.s.start_bus()
        self.s.start_sway(bar)
        self.station = Station(self.s, self.args.station, self.args.port)
        if station:
            self.station.set(**station)
        self.applet = self.s.spawn("applet", [self.args.applet])
        log(f"applet started, pid {self.applet.pid}")

    def menu_event(self, label):
        service, path, entries = self.sni_menu()
        ident = dict(entries)[label]
        self.s.gdbus_call(service, path, "com.canonical.dbusmenu.Event", str(ident), "clicked",
                          "<0>", "0")

    def open_dialog(self, label, title):
        self.menu_event(label)
        wait_for(f"the {title!r} window", lambda: self.s.windows().get(title), 15)
        # sway places a floating window anew once it knows its size: wait until it stays.
        seen = []

        def settled():
            seen.append(self.s.windows().get(title))
            return len(seen) > 1 and seen[-1] == seen[-2]

        wait_for(f"the {title!r} window to settle", settled, 10, interval=0.3)
        time.sleep(0.5)  # drawn, and the keyboard handed over
        return seen[-1]

    def close_dialog(self, title, key):
        self.s.keys(key)
        wait_for(f"the {title!r} window to close", lambda: title not in self.s.windows(), 10)
        self.assert_running()


def test_waybar(world):
    """The speed icon pixel for pixel in waybar's tray; the menu over D-Bus; both dialogs through
    the dbusmenu at about their X11 size; OK stores the settings and polls at once; Exit ends
    the applet with 0."""
    world.start(speed=7)
    s, station = world.s, world.station
    icon = world.tray.image(icon_for_speed(7))
    try:
        at = wait_for("icon 116 in waybar", lambda: find_icon(s.screenshot(), icon, BAR_AREA), 30, 0.3)
    except Failure:
        s.screenshot().save_ppm(os.path.join(s.dir, "failure.ppm"))
        raise
    log(f"waybar shows icon {icon_for_speed(7)} at {at}")
    shots = os.environ.get("ZEPHRA_E2E_SCREENSHOTS")
    if shots:
        write_png(s.screenshot(f"{SCREEN[0] - 200},0 200x{BAR_HEIGHT}"), os.path.join(shots, "tray-sway-waybar.png"))

    labels = [label for label, _ in world.sni_menu()[2]]
    log(f"exported menu: {labels}")
    if labels != MENU_LABELS:
        raise Failure(f"menu is {labels}, expected {MENU_LABELS}")

    for label, title, name in (("About Zephra", "About Zephra", "about-sway.png"),
                               ("Options...", "Options", "options-sway.png")):
        x, y, w, h = world.open_dialog(label, title)
        want_w, want_h = X11_SIZES[title]
        ratios = (w / want_w, h / want_h)
        log(f"{title!r}: {w}x{h} at {x},{y}, X11 {want_w}x{want_h}, ratios {ratios[0]:.3f} {ratios[1]:.3f}; "
            f"base units {base_units_of(title, (w, h))}")
        if not base_units_of(title, (w, h)):
            raise Failure(f"{title!r} is {w}x{h}, which no dialog base units give")
        if any(abs(r - 1) > SIZE_TOLERANCE for r in ratios):
            raise Failure(f"{title!r} is {w}x{h}, not near its X11 size {want_w}x{want_h}")
        if x < 0 or y < 0 or x + w > SCREEN[0] or y + h > SCREEN[1]:
            raise Failure(f"{title!r} at {x},{y} size {w}x{h} leaves the screen")
        if shots:
            write_png(s.screenshot(f"{x},{y} {w}x{h}"), os.path.join(shots, name))
        if title == "About Zephra":
            world.close_dialog(title, "Escape")

    # OK, with the dialog as it opened: the nine settings stored, and a poll at once.
    polls = station.served()
    world.s.keys("Return")
    wait_for("the Options window to close", lambda: "Options" not in s.windows(), 10)
    wait_for("the poll that OK starts", lambda: station.served() > polls, 15)
    values = read_settings(s)
    log(f"stored: {values}")
    if sorted(values) != sorted(SETTING_NAMES):
        raise Failure(f"the settings file holds {sorted(values)}, expected {sorted(SETTING_NAMES)}")

    world.menu_event("Exit")
    code = world.applet.popen.wait(20)
    log(f"exit code after Exit: {code}")
    if code != 0:
        raise Failure(f"the applet ended with code {code} after Exit")
    wait_for("the item to leave the watcher", lambda: not s.registered_items(), 10)


def test_swaybar(world):
    """swaybar does not read the exported menu: it asks the item for its ContextMenu at the
    pointer. The menu opens there as a popup (not a window of its own), turned to stay on the
    screen, and answers the pointer and the keys: a click on an item chooses it, a click
    elsewhere or Escape closes the menu, and Up then Return chooses the last item, Exit."""
    world.start(bar="swaybar", speed=7)
    s = world.s
    service, path = world.item()
    # Headless sway has no pointer of its own. Its arrow is in the screenshots: parked in a
    # corner between clicks.
    pointer = VirtualPointer(s.env, SCREEN)
    park = (SCREEN[0] - 3, SCREEN[1] - 3)
    pointer.move(*park)
    time.sleep(1)  # the icon drawn
    bare = s.screenshot()

    def open_menu(x, y):
        s.gdbus_call(service, path, "org.kde.StatusNotifierItem.ContextMenu", str(x), str(y))
        box = wait_for("the menu's popup", lambda: changed_box(bare, s.screenshot()), 10)
        time.sleep(0.3)
        box = changed_box(bare, s.screenshot())
        log(f"menu asked for at ({x}, {y}): drawn at {box}")
        if "Zephra" in s.windows():
            raise Failure(f"the menu is a window of its own: {s.windows()}")
        left, top, right, bottom = box
        if not (40 <= right - left <= 400 and 40 <= bottom - top <= 400):
            raise Failure(f"the menu is {right - left}x{bottom - top}")
        return box

    def closed():
        wait_for("the menu to close", lambda: changed_box(bare, s.screenshot()) is None, 10)
        world.assert_running()

    def click(x, y):
        pointer.click(x, y)
        pointer.move(*park)

    # swaybar itself asks on the right button's press on the icon, and passes the point. The
    # release comes a moment after the menu opened, and leaves it open.
    icon = (SCREEN[0] - 8, 8)
    pointer.move(*icon)
    time.sleep(0.5)
    at_icon = s.screenshot()
    pointer.button(BTN_RIGHT, True)
    wait_for("the menu's popup", lambda: changed_box(at_icon, s.screenshot()), 10)
    time.sleep(0.5)
    pointer.button(BTN_RIGHT, False)
    time.sleep(0.5)
    box = changed_box(at_icon, s.screenshot())
    log(f"opened by swaybar at {icon}: {box}, after the button's release")
    if box is None or abs(box[2] - (icon[0] + 1)) > 2 or abs(box[1] - icon[1]) > 2:
        raise Failure(f"after the release the menu is at {box}, not hanging from {icon}")
    s.keys("Escape")
    wait_for("the menu to close", lambda: changed_box(at_icon, s.screenshot()) is None, 10)
    pointer.move(*park)

    # At the right end, where the tray is: the menu below the point and turned to its left.
    x, y = SCREEN[0] - 10, 12
    left, top, right, bottom = open_menu(x, y)
    if abs(right - (x + 1)) > 2 or abs(top - y) > 2:
        raise Failure(f"the menu at {(left, top, right, bottom)} does not hang from ({x}, {y})")
    shots = os.environ.get("ZEPHRA_E2E_SCREENSHOTS")
    if shots:
        write_png(s.screenshot(), os.path.join(shots, "menu-sway-swaybar.png"))
    s.keys("Escape")
    closed()

    # Away from the edge it opens to the right; a click on its second item, Options...
    x = 200
    left, top, right, bottom = open_menu(x, y)
    if abs(left - x) > 2 or abs(top - y) > 2:
        raise Failure(f"the menu at {(left, top, right, bottom)} does not start at ({x}, {y})")
    click((left + right) // 2, top + (bottom - top) * 34 // 100)
    wait_for("the Options window", lambda: s.windows().get("Options"), 15)
    time.sleep(0.5)
    world.close_dialog("Options", "Escape")
    closed()

    # Asked for again while it is open, the menu closes, as a second click on the icon does.
    open_menu(x, y)
    s.gdbus_call(service, path, "org.kde.StatusNotifierItem.ContextMenu", str(x), str(y))
    closed()

    # A point off every screen, as any program on the bus may pass: the menu is still on it.
    left, top, right, bottom = open_menu(2**31 - 1, -2**31)
    if left < 0 or top < 0 or right > SCREEN[0] or bottom > SCREEN[1]:
        raise Failure(f"the menu asked for off the screen is at {(left, top, right, bottom)}")
    s.keys("Escape")
    closed()

    # A click elsewhere closes it and chooses nothing.
    open_menu(x, y)
    click(SCREEN[0] // 2, SCREEN[1] // 2)
    closed()
    if s.windows():
        raise Failure(f"a click outside the menu opened {s.windows()}")

    open_menu(x, y)
    s.keys("Up", "Return")
    code = world.applet.popen.wait(20)
    log(f"exit code after Exit: {code}")
    if code != 0:
        raise Failure(f"the applet ended with code {code} after Exit")
    if "no tray is running" in world.applet.log_text():
        raise Failure("the applet said that no tray runs, in swaybar's tray")


def changed_box(before, after):
    """(left, top, right, bottom) of the pixels that differ, right and bottom exclusive; None
    when none do."""
    row = 3 * before.width
    rows = [y for y in range(before.height) if before.rgb[row * y: row * (y + 1)] != after.rgb[row * y: row * (y + 1)]]
    if not rows:
        return None
    columns = [x for x in range(before.width)
               if any(before.rgb[row * y + 3 * x: row * y + 3 * x + 3] != after.rgb[row * y + 3 * x: row * y + 3 * x + 3]
                      for y in rows)]
    return (columns[0], rows[0], columns[-1] + 1, rows[-1] + 1)


def write_png(shot, path):
    """The screenshot as an 8-bit RGB PNG, with the standard library only."""
    raw = b"".join(b"\0" + shot.rgb[3 * shot.width * y: 3 * shot.width * (y + 1)] for y in range(shot.height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", shot.width, shot.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    log(f"saved {path}")


TESTS = {"waybar": test_waybar, "swaybar": test_swaybar}


def main():
    args = parse_arguments(TESTS)

    def run():
        folder = None
        lsan = here("lsan.supp")
        if os.geteuid() == 0:
            (args.applet, args.station, args.icons, lsan), folder = drop_privileges(
                [args.applet, args.station, args.icons, lsan])
        try:
            with Wayland(f"wayland-{args.test}", lsan) as session:
                world = WaylandWorld(args, session)
                world.tray = Tray(session, args.icons)
                TESTS[args.test](world)
        finally:
            if folder and not os.environ.get("ZEPHRA_E2E_KEEP"):
                shutil.rmtree(folder, ignore_errors=True)

    main_guard(run)


if __name__ == "__main__":
    main()
