#!/usr/bin/env python3
"""End-to-end tests of the applet in a real tray: trayer (XEmbed), xfce4-panel's notification
area or lxqt-panel's Status Notifier (StatusNotifierItem), under Xvfb, against the station
simulator.

    tray_tests.py --host xembed|sni|lxqt --applet PATH --station PATH --icons DIR --port N TEST

The applet must have been built for 127.0.0.1:N with a short poll interval.
"""

import argparse
import os
import re
import signal
import struct
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import dbus_wire  # noqa: E402

from harness import (  # noqa: E402
    SCREEN,
    TIME_SCALE,
    TRAY_AREA,
    Failure,
    Session,
    find_icon,
    find_icons,
    icon_mismatches,
    log,
    main_guard,
    parse_ppm,
    read_ico,
    replicate,
    ring_background,
    wait_for,
)

STARTUP_ICON, NO_READING_ICON, BLANK_ICON = 131, 132, 157
SNI_HOSTS = ("sni", "lxqt")
NO_TRAY_LINE = "no tray is running"
NOTIFICATIONS = "org.freedesktop.Notifications"
NO_TRAY_GRACE = 10  # seconds the applet waits for a tray before it says that there is none
MENU_LABELS = ["About Zephra", "Options...", "View Velmar page", "-", "Exit"]


# The lighter twins of the blue speeds 0 to 14, for dark taskbars and panels.
DARK_TWIN = {109 + speed: 209 + speed for speed in range(15)}


def icon_for_speed(speed):
    if 0 <= speed <= 18:
        return 109 + speed
    if speed in (19, 20):
        return 110 + speed
    if 21 <= speed <= 41:
        return 112 + speed
    return NO_READING_ICON


class Station:
    def __init__(self, session, path, port):
        self.session = session
        self.control = os.path.join(session.dir, "station.control")
        self.requests = os.path.join(session.dir, "station-requests.txt")
        self.set(speed=7)
        self.proc = session.spawn(
            "station",
            [path, "--port", str(port), "--control-file", self.control, "--log", self.requests],
        )
        wait_for(
            f"the station on port {port}",
            lambda: "listening on" in self.proc.log_text() or not self.proc.alive(),
            20,
        )
        if not self.proc.alive():
            raise Failure("the station did not start: " + self.proc.log_text())

    def set(self, **values):
        # Replaced whole, so a request never reads half a file.
        text = "".join(f"{k.replace('_', '-')}={v}\n" for k, v in values.items())
        temporary = self.control + ".new"
        with open(temporary, "w") as f:
            f.write(text)
        os.replace(temporary, self.control)
        log(f"station: {text.strip().replace(chr(10), ', ')}")

    def served(self):
        try:
            return open(self.requests, errors="replace").read().count("GET /WX/livedata.txt")
        except OSError:
            return 0

    def await_polls(self, count, timeout=30):
        """Waits until count more polls have arrived: the first of them already saw what set()
        wrote, since a request is logged before the control file is read for it."""
        target = self.served() + count
        wait_for(f"{count} more poll(s) at the station", lambda: self.served() >= target, timeout)


class Tray:
    """The applet's icon as the tray host draws it, compared pixel by pixel with our .ico files."""

    def __init__(self, session, icons_dir):
        self.session = session
        self.icons_dir = icons_dir
        self.images = {}
        self.pos = None

    def image(self, group):
        if group not in self.images:
            self.images[group] = read_ico(os.path.join(self.icons_dir, f"{group}.ico"))
        return self.images[group]

    def park_mouse(self):
        # A hovered icon is drawn over a highlight; keep the pointer away from the tray.
        w, h = self.session.screen
        self.session.run(["xdotool", "mousemove", str(w - 2), str(h - 2)])

    def shows(self, group, shot=None):
        shot = shot or self.session.screenshot()
        image = self.image(group)
        if self.pos and icon_mismatches(shot, *self.pos, image) == 0:
            return True
        if all(p is None for p in image):
            return False  # a blank icon can only be judged where the icon was seen
        found = find_icon(shot, image, TRAY_AREA)
        if found:
            if found != self.pos:
                log(f"icon {group} found at {found}")
            self.pos = found
            return True
        return False

    def wait_shows(self, group, timeout=30):
        try:
            wait_for(f"the tray to show icon {group}", lambda: self.shows(group), timeout, interval=0.1)
        except Failure:
            log(f"screen saved in {self.save('failure')}")
            raise
        log(f"tray shows icon {group} at {self.pos}")

    def wait_gone(self, timeout=20):
        """Until the icon's place shows nothing but background."""
        wait_for("the icon to leave the tray", lambda: self.shows(BLANK_ICON), timeout, interval=0.05)

    def steady(self, group, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not self.shows(group):
                self.save("unsteady")
                raise Failure(f"icon {group} did not stay in the tray for {seconds} s")
            time.sleep(0.1)
        log(f"tray kept icon {group} for {seconds} s")

    def centre(self):
        return (self.pos[0] + 8, self.pos[1] + 8)

    def save(self, name):
        path = os.path.join(self.session.dir, f"{name}.ppm")
        self.session.screenshot().save_ppm(path)
        return path


class World:
    def __init__(self, args, session):
        self.args = args
        self.s = session
        self.tray = Tray(session, args.icons)
        self.station = None
        self.applet = None
        self.url = f"http://127.0.0.1:{args.port}/WX/wind.htm"

    def start(self, host=True, sound=False, screen=None, panel=None, before_panel=None,
              notifications=False, watch_signals=False, **station):
        self.s.start_xvfb(screen)
        if self.args.host in SNI_HOSTS:
            self.s.start_bus()
            if before_panel:
                before_panel()
            if notifications:
                self.start_notifications()
            if watch_signals:
                self.signals = self.s.spawn("signals", [
                    "dbus-monitor", "--session", "type='signal',interface='org.kde.StatusNotifierItem'"])
                wait_for("dbus-monitor", lambda: "NameAcquired" in self.signals.log_text()
                         or os.path.getsize(self.signals.log_path) > 0, 10)
            if host:
                self.start_panel(**(panel or {}))
        elif host:
            self.s.start_trayer()
        if sound:
            self.s.start_pulse()
            self.s.start_recorder()
        self.station = Station(self.s, self.args.station, self.args.port)
        if station:
            self.station.set(**station)
        self.tray.park_mouse()
        self.applet = self.s.spawn("applet", [self.args.applet])
        log(f"applet started, pid {self.applet.pid}")

    def item_signals(self):
        """The StatusNotifierItem signals seen on the bus so far, by name."""
        return re.findall(r"member=(New\w+)", self.signals.log_text())

    def start_notifications(self):
        """Our own notification server on the session's bus, writing what it is told."""
        self.notices = os.path.join(self.s.dir, "notifications.txt")
        open(self.notices, "w").close()
        self.s.spawn("notifications", [self.args.notifications, self.notices])
        wait_for("the notification server", lambda: self.s.name_has_owner(NOTIFICATIONS), 10)

    def notified(self):
        return open(self.notices, errors="replace").read().splitlines()

    def start_panel(self, **options):
        if self.args.host == "lxqt":
            return self.s.start_lxqt_panel(**options)
        return self.s.start_xfce_panel(**options)

    def assert_running(self):
        if not self.applet.alive():
            raise Failure(f"the applet ended with code {self.applet.popen.returncode}")

    # --- the StatusNotifierItem side

    def item(self):
        items = wait_for("the applet's StatusNotifierItem", self.s.registered_items, 20)
        service, _, path = items[0].partition("/")
        return service, "/" + path

    def sni_property(self, name):
        service, path = self.item()
        return self.s.dbus_property(service, path, "org.kde.StatusNotifierItem", name)

    def sni_tooltip(self):
        # (<('', @a(iiay) [], 'title', 'text')>,): Qt puts the tooltip into the title.
        out = self.sni_property("ToolTip")
        texts = re.findall(r"'((?:[^'\\]|\\.)*)'", out)
        return " ".join(t for t in texts if t)

    def icon_pixmaps(self):
        """IconPixmap as {size: pixels}, pixels as read_ico gives them (None where transparent)."""
        out = self.sni_property("IconPixmap")
        pixmaps = {}
        for w, h, data in re.findall(r"\((\d+), (\d+), (?:@ay )?\[([^\]]*)\]\)", out):
            w, h = int(w), int(h)
            argb = bytes(int(b, 16) for b in re.findall(r"0x([0-9a-f]{2})", data))
            if w != h or len(argb) != 4 * w * h:
                raise Failure(f"IconPixmap holds a {w}x{h} image of {len(argb)} bytes")
            pixels = []
            for i in range(0, len(argb), 4):
                a, r, g, b = argb[i : i + 4]
                if a not in (0, 255):
                    raise Failure(f"a {w}x{h} pixel is partly transparent (alpha {a})")
                pixels.append((r, g, b) if a else None)
            pixmaps[w] = pixels
        return pixmaps

    def sni_menu(self):
        service, _ = self.item()
        path = re.search(r"objectpath '([^']*)'", self.sni_property("Menu")).group(1)
        layout = self.s.gdbus_call(service, path, "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]")
        entries = []
        for ident, props in re.findall(r"<\((\d+), \{([^}]*)\}, ", layout):
            if "'visible': <false>" in props:
                continue
            if "'type': <'separator'>" in props:
                entries.append(("-", int(ident)))
                continue
            label = re.search(r"'label': <'((?:[^'\\]|\\.)*)'>", props)
            entries.append((label.group(1) if label else "?", int(ident)))
        return service, path, entries


def check_tooltip(world, expected=None, text=None):
    """The tooltip on hover: the pattern expected, or exactly text. SNI: the text from the item.
    XEmbed: Qt's own tooltip window has to appear; given the text, it must show it pixel for
    pixel as Qt draws that text on the same X server (tip_render), else it is only saved for the
    eye. Answers the window's pixels on XEmbed."""
    if world.args.host in SNI_HOSTS:
        pattern = expected if expected is not None else re.escape(text)
        wait_for(
            f"the tooltip {text if expected is None else pattern!r}",
            lambda: re.fullmatch(pattern, world.sni_tooltip()),
            10,
        )
        log(f"tooltip: {world.sni_tooltip()!r}")
        return
    return hover_tooltip(world, text)


def hover_tooltip(world, text=None):
    """Hovers over the icon until the host draws a tooltip window; given the text, it must show
    it as Qt draws it. Answers the window's pixels, and keeps its height in world.tooltip_rows."""
    tray, s = world.tray, world.s
    x, y = tray.centre()
    # Two small moves over the icon: Qt wakes its tooltip on motion inside the window.
    s.run(["xdotool", "mousemove", str(x - 2), str(y - 2)])
    time.sleep(0.2)
    s.run(["xdotool", "mousemove", str(x), str(y)])
    window = wait_for("a tooltip window on hover", lambda: tooltip_window(s), 10)
    gx, gy, gw, gh = s.window_geometry(window)
    sw, sh = s.screen
    if gx < 0 or gy < 0 or gx + gw > sw or gy + gh > sh:
        raise Failure(f"the tooltip window ({gw}x{gh} at {gx},{gy}) leaves the {sw}x{sh} screen")
    world.tooltips = getattr(world, "tooltips", 0) + 1
    if text is None:
        time.sleep(0.3)  # fully drawn
        pixels = s.screenshot().region(gx, gy, gw, gh)
        log(f"a tooltip is drawn ({gw}x{gh} at {gx},{gy}); saved in {tray.save(f'tooltip-{world.tooltips}')}")
    else:
        if not world.args.tip_render:
            raise Failure("reading an XEmbed tooltip needs --tip-render")
        drawn = os.path.join(s.dir, f"tooltip-{world.tooltips}-expected.ppm")
        s.run([world.args.tip_render, text, drawn])
        want = parse_ppm(open(drawn, "rb").read())
        seen = []

        def shows_text():
            shot = s.screenshot()
            seen[:] = [shot]
            return (gw, gh) == (want.width, want.height) and \
                shot.region(gx, gy, gw, gh) == want.region(0, 0, gw, gh)

        try:
            wait_for(f"the tooltip window to show {text!r}", shows_text, 5)
        except Failure:
            path = os.path.join(s.dir, f"tooltip-{world.tooltips}.ppm")
            seen[0].save_ppm(path)
            raise Failure(f"the {gw}x{gh} tooltip window at {gx},{gy} does not show {text!r}, which Qt "
                          f"draws {want.width}x{want.height} ({drawn}); screen in {path}")
        pixels = seen[0].region(gx, gy, gw, gh)
        log(f"the tooltip window shows {text!r}, pixel for pixel")
    world.tooltip_rows = gh
    tray.park_mouse()
    wait_for("the tooltip to go", lambda: not tooltip_window(s), 15)
    return pixels


def tooltip_window(s):
    """The tooltip window on the screen, if one is: a top-level window that says it is one."""
    for window in re.findall(r"^\s+(0x[0-9a-f]+) ", s.run(["xwininfo", "-root", "-children"], check=False), re.M):
        kind = s.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], check=False)
        if "_NET_WM_WINDOW_TYPE_TOOLTIP" in kind and \
                "IsViewable" in s.run(["xwininfo", "-id", window], check=False):
            return int(window, 16)
    return None


def reading_body(s, name, speed, direction="NNE", gust=9, high=12, time_high="10:00", stamp=None):
    """A body file of one reading of our own, stamped now unless stamp (date, time) is given:
    a tooltip whose every character is known, as the station's varying gusts do not allow."""
    date, hour = stamp or (time.strftime("%m/%d/%y"), time.strftime("%H:%M"))
    path = os.path.join(s.dir, f"body-{name}.txt")
    with open(path, "w", newline="") as f:
        f.write(f"[Time]\r\nDate={date}\r\nTime={hour}\r\n[Wind]\r\nCurrent={speed}\r\n"
                f"wind direction={direction}\r\n[Gust]\r\ncurrent={gust}\r\nhigh={high}\r\n"
                f"time high={time_high}\r\n")
    return path


# Wide enough for a tooltip of 63 characters beside trayer.
TIP_SCREEN = (640, 300)
# A reading whose tooltip is cut after 63 characters, of a speed shown as 41.
CAPPED = {"speed": 55, "direction": "West by south-west", "gust": 48, "high": 52, "time_high": "10:00 off the pier"}
CAPPED_TIP = "West by south-west at 41, Gust 48, Peak Gust: 52 at 10:00 off t"
STALE_TIP = "Last reading on 01/02/24 at 04:05: NNE at 7"


def test_icons(world):
    """The start-up icon with "Obtaining data...", then each kind of reading as its icon, and
    the tooltips of the start, of a capped reading and of a stale one."""
    # The first answer is held back, so that the start-up icon stays long enough to be judged.
    world.start(speed=7, delay_ms=12000, screen=TIP_SCREEN if world.args.host == "xembed" else None)
    tray = world.tray
    tray.wait_shows(STARTUP_ICON, 20)
    started_at = time.monotonic()
    startup_tip = check_tooltip(world, text="Obtaining data...")
    if not tray.shows(STARTUP_ICON):
        raise Failure("the start-up icon left before its first poll could have ended")
    log(f"start-up icon and tooltip judged {time.monotonic() - started_at:.1f} s after it appeared")
    world.station.set(speed=7)
    tray.wait_shows(icon_for_speed(7), 30)
    reading_tip = check_tooltip(world, r"\w+ at 7, Gust \d+, Peak Gust: \d+ at \d\d:\d\d")
    if world.args.host == "xembed" and reading_tip == startup_tip:
        raise Failure("the tooltip looks the same after the first reading as at start-up")

    for speed in (23, 55):  # both flash, so each is caught in its on phase
        world.station.set(speed=speed)
        tray.wait_shows(icon_for_speed(min(speed, 41)), 30)
    world.station.set(body_file=reading_body(world.s, "capped", **CAPPED))
    world.station.await_polls(2)  # the first read the body, the second came after its answer
    tray.wait_shows(icon_for_speed(41), 30)
    check_tooltip(world, text=CAPPED_TIP)

    world.station.set(body_file=reading_body(world.s, "stale", 7, stamp=("01/02/24", "04:05")))
    tray.wait_shows(NO_READING_ICON, 30)
    check_tooltip(world, text=STALE_TIP)

    world.station.set(speed=9)
    tray.wait_shows(icon_for_speed(9), 30)
    tip = world.sni_tooltip() if world.args.host == "sni" else None
    world.station.set(speed=12, status=503)
    world.station.await_polls(2)
    time.sleep(1.5)  # the end of the second refused poll
    tray.steady(icon_for_speed(9), 2)
    if tip is not None and world.sni_tooltip() != tip:
        raise Failure(f"the tooltip changed after 503: {world.sni_tooltip()!r}, was {tip!r}")
    world.assert_running()


def test_flash(world):
    """Above FlashLimit the speed icon alternates with the blank one; it stops with the wind."""
    world.start(speed=7)
    tray = world.tray
    tray.wait_shows(icon_for_speed(7), 30)
    world.station.set(speed=23)
    tray.wait_shows(icon_for_speed(23), 30)
    on, off = icon_for_speed(23), BLANK_ICON
    tray.wait_shows(off, 5)
    tray.wait_shows(on, 5)
    # The rhythm, one second a tick: the blank icon comes on at every second tick, and nothing
    # else brings it, so its onsets are two periods apart; a poll's redraw may end a blank phase
    # early, or at once, which only lengthens a gap. So the shortest gap is two periods. An onset
    # counts when two screenshots in a row show the blank (not a redraw's passing clear), and
    # lies between the last screenshot without it and the first with it. One tick late by up to
    # 0.6 s (a slow, sanitized applet) still passes; a period of 0.5 s or 2 s never does.
    samples, onsets = [], []
    deadline = time.monotonic() + 40 * TIME_SCALE
    while len(onsets) < 5:
        if time.monotonic() > deadline:
            raise Failure(f"the blank icon came on only {len(onsets)} times in 40 s")
        before = time.monotonic()
        samples.append((before, time.monotonic() if tray.shows(off) else None))
        if len(samples) >= 4 and samples[-3][1] is None and samples[-2][1] and samples[-1][1]:
            onsets.append((samples[-3][0], samples[-2][1]))
    middles = [(a + b) / 2 for a, b in onsets]
    gaps = [b - a for a, b in zip(middles, middles[1:])]
    period = min(gaps) / 2
    log(f"blank icon onsets {', '.join(f'{g:.2f}' for g in gaps)} s apart (each timed to within "
        f"{max(b - a for a, b in onsets):.2f} s): a flash period of {period:.2f} s")
    if not 0.7 <= period <= 1.5:
        raise Failure(f"the flash period is {period:.2f} s, expected 1 s")
    world.station.set(speed=7)
    tray.wait_shows(icon_for_speed(7), 30)
    tray.steady(icon_for_speed(7), 4)  # four flash ticks would have blanked it
    world.assert_running()


def test_sound(world):
    """The alert sound plays above SoundLimit (17) and not at it."""
    world.start(sound=True, speed=17)
    tray, station, s = world.tray, world.station, world.s
    tray.wait_shows(icon_for_speed(17), 30)

    def assert_quiet(when):
        """Two polls at a speed that must not sound, and nothing above the noise floor."""
        quiet_from = s.recorded_bytes()
        station.await_polls(2)
        time.sleep(2.5)
        quiet = s.loudest(quiet_from, s.recorded_bytes())
        log(f"{when}: loudest sample {quiet}")
        if quiet > 64:
            raise Failure(f"a sound was heard {when} (peak {quiet})")

    assert_quiet("at 17")

    loud_from = s.recorded_bytes()
    station.set(speed=18)
    tray.wait_shows(icon_for_speed(18), 30)
    wait_for("the alert sound", lambda: s.loudest(loud_from, s.recorded_bytes()) > 2000, 15)
    log(f"at 18: loudest sample {s.loudest(loud_from, s.recorded_bytes())}")

    station.set(speed=17)
    tray.wait_shows(icon_for_speed(17), 30)
    station.await_polls(1)
    time.sleep(3)  # the alarm of the last loud poll dies away
    assert_quiet("after the wind fell to 17")
    world.assert_running()


def changed_rows(shot, reference):
    # The icon's own corner is left out: it may change while the menu is open.
    return sorted({j for j in range(shot.height) for i in range(0, shot.width, 3)
                   if not (i < 30 and j < 30) and shot.px(i, j) != reference.px(i, j)})


def open_xembed_menu(world):
    """Right-clicks the icon; answers the screenshot of the open menu."""
    tray, s = world.tray, world.s
    before = s.screenshot()
    x, y = tray.centre()
    s.run(["xdotool", "mousemove", str(x), str(y), "click", "3"])
    tray.park_mouse()
    wait_for("the tray menu", lambda: changed_rows(s.screenshot(), before), 10)
    time.sleep(0.7)
    return s.screenshot()


def xembed_menu_bands(world):
    """Walks the open menu with the Down key: the band of rows that the highlight covers on
    each item that can be chosen, in order, until it wraps to the first again."""
    s = world.s
    opened = open_xembed_menu(world)
    opened.save_ppm(os.path.join(s.dir, "menu.ppm"))
    bands = []
    for _ in range(7):
        s.run(["xdotool", "key", "Down"])
        time.sleep(0.4)
        rows = changed_rows(s.screenshot(), opened)
        band = (rows[0], rows[-1]) if rows else None
        if band is None or band in bands:
            break
        bands.append(band)
    return opened, bands


def test_menu(world):
    """The tray menu: about, options, wind page, a separator, exit; the wind page is opened
    with the desktop's opener; Exit takes the icon away and ends the program with code 0."""
    world.start(speed=7)
    tray, s = world.tray, world.s
    tray.wait_shows(icon_for_speed(7), 30)
    world.before_menu = s.screenshot()

    if world.args.host == "sni":
        service, path, entries = world.sni_menu()
        labels = [label for label, _ in entries]
        log(f"exported menu: {labels}")
        if labels != MENU_LABELS:
            raise Failure(f"menu is {labels}, expected {MENU_LABELS}")
        ids = dict(entries)
        # Through the host's own menu: right-click the icon, walk down to the wind page.
        x, y = tray.centre()
        s.run(["xdotool", "mousemove", str(x), str(y), "click", "3"])
        time.sleep(1.5)
        tray.save("menu")
        s.run(["xdotool", "key", "Down", "Down", "Down", "Return"])
        wait_for("the wind page to be opened", lambda: world.url in s.opened(), 10)
        log(f"opened through the panel's menu: {s.opened()}")
        tray.park_mouse()
        time.sleep(1)
        tray.wait_shows(icon_for_speed(7), 10)
        s.run(["xdotool", "mousemove", str(x), str(y), "click", "3"])
        time.sleep(1.5)
        s.run(["xdotool", "key", "Up", "Return"])  # Up from nothing lands on the last item
        tray.park_mouse()
    else:
        opened, bands = xembed_menu_bands(world)
        log(f"highlight bands: {bands}")
        if len(bands) != 4:
            raise Failure(f"the menu has {len(bands)} items to choose, expected 4 ({bands})")
        # Rows between two highlight bands: none between plain items, a separator line before Exit.
        gaps = [bands[k + 1][0] - bands[k][1] - 1 for k in range(3)]
        if gaps[0] != 0 or gaps[1] != 0 or gaps[2] <= 0:
            raise Failure(f"expected a separator only between the third and the fourth item (gaps {gaps})")
        log(f"four items, the last set apart by {gaps[2]} rows of separator")
        s.run(["xdotool", "key", "Escape"])
        wait_for("the menu to close", lambda: tray.shows(icon_for_speed(7)) and
                 not changed_rows(s.screenshot(), world.before_menu), 10)
        open_xembed_menu(world)
        s.run(["xdotool", "key", "Down", "Down", "Down", "Return"])
        wait_for("the wind page to be opened", lambda: world.url in s.opened(), 10)
        log(f"opened: {s.opened()}")
        wait_for("the menu to close", lambda: not changed_rows(s.screenshot(), world.before_menu), 10)
        open_xembed_menu(world)
        s.run(["xdotool", "key", "Up", "Return"])  # Up from nothing lands on the last item

    # Exit
    gone_while_running = None
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        alive = world.applet.alive()
        if tray.shows(BLANK_ICON):
            gone_while_running = alive
            break
        time.sleep(0.02)
    if gone_while_running is None:
        raise Failure("the icon stayed in the tray after Exit")
    code = world.applet.popen.wait(20)
    log(f"icon gone {'while the applet still ran' if gone_while_running else 'after the applet ended'}; exit code {code}")
    if code != 0:
        raise Failure(f"the applet ended with code {code} after Exit")
    if world.args.host == "sni":
        wait_for("the item to leave the watcher", lambda: not world.s.registered_items(), 10)
    if s.opened() != [world.url]:
        raise Failure(f"the opener was called with {s.opened()}, expected only {world.url}")


def test_double_click(world):
    """A left double-click opens the wind page; a single click does nothing."""
    world.start(speed=7)
    tray, s = world.tray, world.s
    tray.wait_shows(icon_for_speed(7), 30)
    x, y = tray.centre()
    s.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
    time.sleep(2)
    if s.opened():
        raise Failure(f"a single click opened {s.opened()}")
    s.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
    # Under Wine the opener is a Wine program of its own, as slow to start as the Wine tests'
    # other waits for it allow.
    wait_for("the wind page to be opened", lambda: s.opened(), 15)
    time.sleep(1.5)
    if s.opened() != [world.url]:
        raise Failure(f"the opener was called with {s.opened()}, expected once {world.url}")
    log(f"opened: {s.opened()}")
    tray.park_mouse()
    world.assert_running()


def test_second_copy(world):
    """A second copy on the same display ends at once with 0 and leaves the first alone."""
    world.start(speed=7)
    world.tray.wait_shows(icon_for_speed(7), 30)
    second = world.s.spawn("second_copy", [world.args.applet])
    wait_for("the second copy to end", lambda: not second.alive(), 10)
    if second.popen.returncode != 0:
        raise Failure(f"the second copy ended with code {second.popen.returncode}")
    world.assert_running()
    world.tray.wait_shows(icon_for_speed(7), 10)


def test_late_host(world):
    """A tray that starts after the applet still gets the icon. A StatusNotifierItem host gets
    the applet's own item (host-drawn tooltip and menu, one icon), also after it restarts; until
    the first host comes, one line on standard error says so and polling goes on."""
    if world.args.host == "xembed":
        world.start(host=False, speed=7)
        time.sleep(5)
        world.assert_running()
        world.s.start_trayer()
        world.tray.wait_shows(icon_for_speed(7), 30)
        return
    world.start(host=False, watch_signals=True, speed=7)
    time.sleep(10)
    world.assert_running()
    if world.station.served() < 2:
        raise Failure(f"only {world.station.served()} polls in 10 s without a tray")
    # The icon and the tooltip changed with the first reading, but no watcher holds the item.
    if world.item_signals():
        raise Failure(f"signals of an item no watcher holds: {world.item_signals()}")
    told = world.applet.log_text().count(NO_TRAY_LINE)
    if told != 1:
        raise Failure(f"{told} lines saying that no tray runs, expected 1:\n{world.applet.log_text()}")
    for when in ("started late", "restarted"):
        if when == "restarted":
            world.s.stop_panel()
            world.tray.pos = None
            time.sleep(2)
        world.start_panel()
        tray = world.tray
        tray.wait_shows(icon_for_speed(7), 30)
        service, path = world.item()
        log(f"{when}: item {service}{path}")
        check_tooltip(world, r"\w+ at 7, Gust \d+, Peak Gust: \d+ at \d\d:\d\d")
        labels = [label for label, _ in world.sni_menu()[2]]
        if labels != MENU_LABELS:
            raise Failure(f"{when}: the exported menu is {labels}, expected {MENU_LABELS}")
        title = world.sni_property("Title")
        if "'Zephra'" not in title:
            raise Failure(f"{when}: the item's Title is {title}, not the application's name")
        time.sleep(2)  # an XEmbed icon that Qt still had docked would be drawn by now
        shown = list(find_icons(world.s.screenshot(), tray.image(icon_for_speed(7)), TRAY_AREA))
        if len(shown) != 1:
            raise Failure(f"{when}: the icon is drawn {len(shown)} times, at {shown}")
    if world.applet.log_text().count(NO_TRAY_LINE) != 1:
        raise Failure("the line saying that no tray runs came again")
    # Held by a watcher, a change is signalled.
    world.station.set(speed=9)
    world.tray.wait_shows(icon_for_speed(9), 30)
    wait_for("NewIcon once a watcher holds the item", lambda: "NewIcon" in world.item_signals(), 10)
    log(f"signals once held: {sorted(set(world.item_signals()))}")
    world.assert_running()


def test_no_tray(world):
    """With no tray host the applet says so once, some seconds after it started: a desktop
    notification where a notification server runs (our own, on the private bus), a message box
    where none does (no bus at all); polling goes on, and the icon comes with a host."""
    sni = world.args.host in SNI_HOSTS
    world.start(host=False, notifications=sni, speed=7)
    started = time.monotonic()
    s = world.s

    def notices():
        return world.notified() if sni else s.windows_named("Zephra")

    told = wait_for("the notice that no tray runs", notices, NO_TRAY_GRACE + 15)
    after = time.monotonic() - started
    log(f"told after {after:.1f} s: {told}")
    if after < NO_TRAY_GRACE - 1:
        raise Failure(f"the notice came {after:.1f} s after start, before a tray had time to come")
    if sni:
        app, summary, body = told[0].split("\t")
        if (app, summary) != ("Zephra", "Zephra is running") or "No system tray" not in body:
            raise Failure(f"the notification is {told[0]!r}")
    else:
        path = os.path.join(s.dir, "no-tray-box.png")
        s.save_window(told[0], path)
        log(f"the message box is saved in {path}")
    polls = world.station.served()
    time.sleep(4)
    if world.station.served() <= polls:
        raise Failure("polling stopped after the notice")
    if len(notices()) != 1:
        raise Failure(f"the notice came again: {notices()}")
    if sni:
        world.start_panel()
    else:
        s.start_trayer()
    world.tray.wait_shows(icon_for_speed(7), 30)
    time.sleep(2)
    if len(notices()) != 1:
        raise Failure(f"the notice came again once the tray came: {notices()}")
    world.assert_running()


def contrast(a, b):
    """The contrast of two colours as the web's accessibility guidelines define it."""
    def luminance(rgb):
        lin = [c / 255 / 12.92 if c / 255 <= 0.04045 else ((c / 255 + 0.055) / 1.055) ** 2.4 for c in rgb]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def shown_contrast(world, group):
    """The number's colour against the panel behind it, both read from the screen."""
    tray, shot = world.tray, world.s.screenshot()
    x, y = tray.pos
    background = ring_background(shot, x, y)
    ink = {shot.px(x + i % 16, y + i // 16) for i, p in enumerate(tray.image(group)) if p is not None}
    if len(ink) != 1:
        raise Failure(f"icon {group} shows in {len(ink)} colours: {sorted(ink)}")
    ink = ink.pop()
    figure = contrast(ink, background)
    log(f"icon {group}: {ink} on {background}, contrast {figure:.2f}:1")
    return figure, background


def save_tray(world, name):
    """The tray's corner of the screen at four times its size, for the documentation."""
    folder = os.environ.get("ZEPHRA_E2E_SHOTS")
    if folder:
        x, y = world.tray.pos
        path = os.path.join(folder, name + ".png")
        left, top = max(0, x - 12), max(0, y - 5)
        world.s.run(["import", "-window", "root", "-crop", f"40x26+{left}+{top}", "+repage",
                     "-filter", "point", "-resize", "400%", path])


def start_with_portal(world, scheme, grey):
    """The desktop's colour scheme through the portal (0 none, 1 dark, 2 light), a panel of that
    grey, and the applet showing speed 7."""
    portal = {}

    def serve():
        portal["proc"] = world.s.spawn("portal", [world.args.portal, str(scheme)],
                                       stdin=subprocess.PIPE)
        wait_for("the portal on the bus",
                 lambda: world.s.name_has_owner("org.freedesktop.portal.Desktop"), 10)

    world.start(speed=7, panel={"grey": grey}, before_panel=serve)
    return portal["proc"]


def test_dark_panel(world):
    """A dark panel (43, 43, 43) on a desktop whose portal says dark: the blue numbers come in
    their lighter twins, legible at 4.5:1 or more; when the desktop turns light again the usual
    images are back, pixel for pixel."""
    portal = start_with_portal(world, 1, 43)
    tray = world.tray
    tray.wait_shows(DARK_TWIN[icon_for_speed(7)], 30)
    figure, background = shown_contrast(world, DARK_TWIN[icon_for_speed(7)])
    save_tray(world, "dark-panel")
    log(f"the usual blue on this panel would be {contrast((0, 0, 255), background):.2f}:1, "
        f"the red {contrast((255, 0, 0), background):.2f}:1")
    if figure < 4.5:
        raise Failure(f"the number's contrast on the dark panel is {figure:.2f}:1, under 4.5:1")
    portal.popen.stdin.write(b"2\n")
    portal.popen.stdin.flush()
    tray.wait_shows(icon_for_speed(7), 10)
    world.assert_running()


def test_light_panel(world):
    """A light panel, and a portal with no preference: the palette decides (light), and the
    numbers are the usual blue images, pixel for pixel."""
    start_with_portal(world, 0, 237)
    world.tray.wait_shows(icon_for_speed(7), 30)
    figure, _ = shown_contrast(world, icon_for_speed(7))
    save_tray(world, "light-panel")
    if figure < 4.5:
        raise Failure(f"the number's contrast on the light panel is {figure:.2f}:1, under 4.5:1")
    world.assert_running()


def test_icon_sizes(world):
    """The item offers each picture at 16, 32 and 48 pixels (and at the slot sizes between),
    each the 16x16 image with every pixel repeated a whole number of times, never smoothed."""
    world.start(speed=7, delay_ms=12000)
    tray = world.tray

    def check(group, who):
        pixmaps = world.icon_pixmaps()
        log(f"{who}, icon {group}: IconPixmap sizes {sorted(pixmaps)}")
        if not {16, 32, 48} <= set(pixmaps):
            raise Failure(f"{who}, icon {group}: IconPixmap offers {sorted(pixmaps)}, not 16, 32 and 48")
        base = tray.image(group)
        for size, pixels in sorted(pixmaps.items()):
            wrong = sum(a != b for a, b in zip(pixels, replicate(base, size)))
            if wrong:
                raise Failure(f"{who}, icon {group}: {wrong} pixels of the {size}x{size} image are not the 16x16 one's")

    tray.wait_shows(STARTUP_ICON, 20)
    check(STARTUP_ICON, "applet")
    world.station.set(speed=7)
    tray.wait_shows(icon_for_speed(7), 30)
    check(icon_for_speed(7), "applet")
    # The applet's own scale plays no part: the host scales for its screen.
    world.s.stop(world.applet)
    wait_for("the item to leave the watcher", lambda: not world.s.registered_items(), 10)
    world.applet = world.s.spawn("applet-2x", [world.args.applet], env={"QT_SCALE_FACTOR": "2"})
    tray.wait_shows(icon_for_speed(7), 30)
    check(icon_for_speed(7), "applet at 2x")
    world.assert_running()


def drawn_factor(shot, height, base, background):
    """How many times over the panel strip (the top height rows) shows the 16x16 image: the
    bounding box of everything not background must be the image's opaque part with every pixel
    repeated the same whole number of times. None when it is anything else."""
    marked = [(x, y) for y in range(height) for x in range(shot.width) if shot.px(x, y) != background]
    opaque = [(i % 16, i // 16) for i, p in enumerate(base) if p is not None]
    if not marked:
        return None
    x0, y0 = min(x for x, _ in marked), min(y for _, y in marked)
    w, h = max(x for x, _ in marked) - x0 + 1, max(y for _, y in marked) - y0 + 1
    gx0, gy0 = min(x for x, _ in opaque), min(y for _, y in opaque)
    gw, gh = max(x for x, _ in opaque) - gx0 + 1, max(y for _, y in opaque) - gy0 + 1
    if w % gw or h % gh or w // gw != h // gh:
        return None
    factor = w // gw
    for y in range(h):
        for x in range(w):
            want = base[(gy0 + y // factor) * 16 + gx0 + x // factor]
            if shot.px(x0 + x, y0 + y) != (background if want is None else want):
                return None
    return factor


# Panel height, the icon size set in the panel (0: the panel's own choice), screen scale, and how
# many times over the 16x16 image is then drawn. xfce4-panel scales the largest image it is
# offered down to its icon size, smoothly, so it is set to the sizes offered; at 2x it draws
# its 16-pixel icons from the 32 or 48 image.
PANELS = {
    "sni": [(24, 16, 1, 1), (32, 32, 1, 2), (48, 48, 1, 3), (24, 0, 2, 2)],
    "lxqt": [(24, 16, 1, 1), (32, 24, 1, 1), (48, 40, 1, 2), (24, 16, 2, 2)],
}


def test_panel_sizes(world):
    """At each panel size and at 2x the host shows the icon as large as its slot allows, as the
    16x16 image with each pixel repeated a whole number of times: no colour on the panel that is
    neither the icon's nor the panel's own."""
    world.start(host=False, speed=7)
    s, tray = world.s, world.tray
    base = tray.image(icon_for_speed(7))
    palette = {p for p in base if p is not None}
    shots = os.environ.get("ZEPHRA_E2E_SHOTS")
    for size, icon_size, scale, times in PANELS[world.args.host]:
        scaling = "QT_SCALE_FACTOR" if world.args.host == "lxqt" else "GDK_SCALE"
        world.start_panel(size=size, icon_size=icon_size, env={scaling: str(scale)})
        rows = size * scale
        seen = []

        def settled():
            shot = s.screenshot()
            # The panel first maps at a size of its own choosing: wait until it is size high.
            edge = [shot.px(SCREEN[0] - 1, y) for y in range(rows + 1)]
            if len(set(edge[:-1])) != 1 or edge[-1] == edge[0]:
                return False
            seen[:] = [shot, edge[0]]
            return drawn_factor(shot, rows, base, edge[0]) == times

        try:
            wait_for(f"the icon on a panel of {size} at {scale}x", settled, 20, interval=0.3)
        except Failure:
            pass  # judged below from the last screen
        shot, background = seen if seen else (s.screenshot(), None)
        name = f"{world.args.host}-{size}-{scale}x"
        shot.save_ppm(os.path.join(shots or s.dir, f"{name}.ppm"))
        strange = {shot.px(x, y) for y in range(rows) for x in range(SCREEN[0])} - palette - {background}
        factor = drawn_factor(shot, rows, base, background) if background else None
        log(f"panel {size} at {scale}x: the 16x16 image drawn {factor} times over; other colours {sorted(strange)[:5]}")
        if strange or factor != times:
            raise Failure(f"panel {size} at {scale}x: the image drawn {factor} times over, expected {times} "
                          f"(colours of neither the icon nor the panel: {sorted(strange)[:8]}); screen in {name}.ppm")
        s.stop_panel()
    world.assert_running()


def test_host_restart(world):
    """When the tray goes away and comes back, so does the icon."""
    world.start(speed=7)
    tray, s = world.tray, world.s
    tray.wait_shows(icon_for_speed(7), 30)
    s.stop(s.trayer, signal.SIGKILL)
    wait_for("trayer's panel to go", lambda: '"panel" "trayer"' not in s.window_tree(), 10)
    tray.pos = None
    if tray.shows(icon_for_speed(7)):
        raise Failure("the icon is still drawn with no tray")
    time.sleep(2)
    world.assert_running()
    s.start_trayer()
    tray.wait_shows(icon_for_speed(7), 30)
    world.assert_running()

def station_body(direction, peak_time, speed=7):
    """A live-data body of this minute with the station's own texts in it, as bytes."""
    now = time.localtime()
    return (f"[Time]\r\nDate={time.strftime('%m/%d/%y', now)}\r\nTime={time.strftime('%H:%M', now)}\r\n"
            f"[Wind]\r\nCurrent={speed}\r\nwind direction={direction}\r\n"
            f"[Gust]\r\ncurrent={speed + 2}\r\nhigh={speed + 5}\r\ntime high={peak_time}\r\n").encode()


def serve_body(world, name, body):
    path = os.path.join(world.s.dir, name)
    with open(path, "wb") as f:
        f.write(body)
    world.station.set(body_file=path)
    world.station.await_polls(2)


# Markup, ESC, a C1 control and a right-to-left override from the station: 63 bytes, so that the
# tip is not cut. Shown: the markup as characters, the controls left out.
HOSTILE_DIRECTION = "<h1>BIG</h1>\x1b\u202e\x85X"
HOSTILE_PEAK_TIME = "<u>u</u>&lt;"
HOSTILE_SHOWN = "<h1>BIG</h1>X at 7, Gust 9, Peak Gust: 12 at <u>u</u>&lt;"
CONTROLS = re.compile("[\x00-\x1f\x7f-\x9f\u202a-\u202e\u2066-\u2069]|\\\\x1b|\\\\u202e")


def test_station_markup(world):
    """The station's texts are shown as plain text: markup as its characters, without ESC, C1
    controls or a bidi override. On every host the tooltip of such a reading is one line high,
    as for a plain reading, where a heading would be tall; a StatusNotifierItem's tooltip is
    also read back over D-Bus. The screen is wide enough for the tip on one line."""
    world.start(screen=(1000, 300), speed=7)
    world.tray.wait_shows(icon_for_speed(7), 30)
    serve_body(world, "plain.txt", station_body("WSW", "12:34"))
    hover_tooltip(world)
    plain_rows = world.tooltip_rows
    serve_body(world, "hostile.txt", station_body(HOSTILE_DIRECTION, HOSTILE_PEAK_TIME))
    if world.args.host in SNI_HOSTS:
        # As gdbus prints it: a word joiner after each < and &, which Qt-based hosts need.
        shown = HOSTILE_SHOWN.replace("<", "<\\u2060").replace("&", "&\\u2060")
        try:
            check_tooltip(world, re.escape(shown))
        except Failure:
            raise Failure(f"the item's tooltip reads {world.sni_tooltip()!r}, expected {shown!r}")
        title = world.sni_property("Title").strip()
        if CONTROLS.search(title):
            raise Failure(f"the item's Title carries controls: {title!r}")
    hover_tooltip(world)
    log(f"tooltip {world.tooltip_rows} rows high, {plain_rows} for a plain reading")
    if world.tooltip_rows != plain_rows:
        raise Failure(f"the tooltip is {world.tooltip_rows} rows high, a plain one {plain_rows}: "
                      "the station's markup was drawn")
    scratch = os.path.join(world.s.env["XDG_CACHE_HOME"], "zephra", "windlog.ini")
    if HOSTILE_DIRECTION.encode() not in open(scratch, "rb").read():
        raise Failure("the scratch file does not hold the body as received")
    world.assert_running()


INVALID_ARGS = "org.freedesktop.DBus.Error.InvalidArgs"
MENU_INTERFACE, ITEM_INTERFACE = "com.canonical.dbusmenu", "org.kde.StatusNotifierItem"
PROPERTIES = "org.freedesktop.DBus.Properties"
CLICKED = ("clicked", ("i", 0), 0)


def misfits(interface, member, *calls):
    """Calls of a method with arguments it does not declare: each is refused with InvalidArgs."""
    return [(interface, member, signature, values, INVALID_ARGS) for signature, values in [("", ()), *calls]]


# (interface, member, signature, arguments, the answer: "return" or an error's name), on the menu.
MENU_CALLS = [
    *misfits(MENU_INTERFACE, "GetLayout", ("i", (0,)), ("sss", ("a", "b", "c")), ("iia(ii)", (0, -1, [(1, 2)]))),
    *misfits(MENU_INTERFACE, "GetGroupProperties", ("a(ii)as", ([(1, 2)], ["label"])), ("ai", ([1],)),
             ("asai", (["label"], [1]))),
    *misfits(MENU_INTERFACE, "GetProperty", ("si", ("label", 1)), ("i", (1,))),
    *misfits(MENU_INTERFACE, "Event", ("isv", (1, "clicked", ("i", 0))), ("sisv", ("a", 1, "b", ("s", "c")))),
    *misfits(MENU_INTERFACE, "EventGroup", ("a(sisv)", ([("a", 1, "b", ("s", "c"))],)), ("a(is)", ([],)),
             ("a(is)", ([(5, "clicked")],)), ("ai", ([5],)), ("a(isv)", ([(5, "clicked", ("i", 0))],))),
    *misfits(MENU_INTERFACE, "AboutToShow", ("s", ("x",)), ("ii", (0, 0))),
    *misfits(MENU_INTERFACE, "AboutToShowGroup", ("as", (["x"],)), ("i", (0,))),
    *misfits(PROPERTIES, "Get", ("s", (MENU_INTERFACE,)), ("si", (MENU_INTERFACE, 1))),
    *misfits(PROPERTIES, "GetAll", ("i", (1,)), ("ss", (MENU_INTERFACE, "Version"))),
    *misfits(PROPERTIES, "Set", ("ss", (MENU_INTERFACE, "Version"))),
    # Ids that name no entry, with the declared arguments.
    (MENU_INTERFACE, "GetLayout", "iias", (-1, -1, []), "return"),
    (MENU_INTERFACE, "GetLayout", "iias", (2147483647, 5, ["label"]), "return"),
    (MENU_INTERFACE, "GetGroupProperties", "aias", ([-2147483648, -1, 0, 6, 99, 2147483647], []), "return"),
    (MENU_INTERFACE, "GetProperty", "is", (99, "label"), INVALID_ARGS),
    (MENU_INTERFACE, "GetProperty", "is", (1, "no-such-property"), INVALID_ARGS),
    (MENU_INTERFACE, "Event", "isvu", (-1, *CLICKED), "return"),
    (MENU_INTERFACE, "Event", "isvu", (2147483647, *CLICKED), "return"),
    (MENU_INTERFACE, "EventGroup", "a(isvu)", ([(0, *CLICKED), (99, *CLICKED), (-7, *CLICKED)],), "return"),
    (MENU_INTERFACE, "EventGroup", "a(isvu)", ([],), "return"),
    (MENU_INTERFACE, "AboutToShow", "i", (-1,), "return"),
    (MENU_INTERFACE, "AboutToShowGroup", "ai", ([-1, 99],), "return"),
    (PROPERTIES, "Get", "ss", (MENU_INTERFACE, "Version"), "return"),
    (PROPERTIES, "Set", "ssv", (MENU_INTERFACE, "Version", ("u", 9)), "org.freedesktop.DBus.Error.PropertyReadOnly"),
]

# The same on the item. Activate and ContextMenu with their own arguments would act, so only the
# misfits of those are sent.
ITEM_CALLS = [
    *misfits(ITEM_INTERFACE, "ContextMenu", ("s", ("x",)), ("iii", (1, 2, 3))),
    *misfits(ITEM_INTERFACE, "Activate", ("s", ("x",)), ("a(is)", ([(1, "x")],))),
    *misfits(ITEM_INTERFACE, "SecondaryActivate", ("i", (1,)), ("ss", ("a", "b"))),
    *misfits(ITEM_INTERFACE, "Scroll", ("ii", (1, 2)), ("si", ("vertical", 1))),
    *misfits(PROPERTIES, "Get", ("s", (ITEM_INTERFACE,)), ("ii", (1, 2))),
    *misfits(PROPERTIES, "GetAll", ("as", ([ITEM_INTERFACE],))),
    *misfits(PROPERTIES, "Set", ("ssi", (ITEM_INTERFACE, "Title", 1))),
    (ITEM_INTERFACE, "SecondaryActivate", "ii", (-2147483648, 2147483647), "return"),
    (ITEM_INTERFACE, "Scroll", "is", (2147483647, "sideways"), "return"),
    (PROPERTIES, "Get", "ss", (ITEM_INTERFACE, "NoSuchProperty"), "org.freedesktop.DBus.Error.UnknownProperty"),
    (PROPERTIES, "GetAll", "s", (ITEM_INTERFACE,), "return"),
]


def random_type(rng, depth=0):
    """A random complete D-Bus type."""
    kind = rng.choice("iusbydx" * 2 + ("avr{" if depth < 3 else ""))
    if kind == "a":
        return "a" + random_type(rng, depth + 1)
    if kind == "r":
        return "(" + "".join(random_type(rng, depth + 1) for _ in range(rng.randint(1, 4))) + ")"
    if kind == "{":
        return "a{" + rng.choice("isu") + random_type(rng, depth + 1) + "}"
    return kind


def random_value(rng, kind):
    """A random value of the type kind."""
    c = kind[0]
    if c in "iu":
        return rng.randint(-2**31, 2**31 - 1) if c == "i" else rng.randint(0, 2**32 - 1)
    if c in "yb":
        return rng.randint(0, 255) if c == "y" else rng.random() < 0.5
    if c == "x":
        return rng.randint(-2**63, 2**63 - 1)
    if c == "d":
        return rng.uniform(-1e9, 1e9)
    if c == "s":
        return rng.choice(["", "clicked", "label", "x" * rng.randint(1, 40)])
    if c == "v":
        inner = random_type(rng, 2)
        return inner, random_value(rng, inner)
    if kind.startswith("a{"):
        key, value = kind[2], kind[3:-1]
        return [(random_value(rng, key), random_value(rng, value)) for _ in range(rng.randint(0, 3))]
    if c == "a":
        return [random_value(rng, kind[1:]) for _ in range(rng.randint(0, 3))]
    return tuple(random_value(rng, field) for field in dbus_wire.split_types(kind[1:-1]))


def random_calls(count, seed):
    """count calls of the declared methods with random arguments, none of them the declared."""
    import random
    rng = random.Random(seed)
    declared = {(i, m): sig for calls in (MENU_CALLS, ITEM_CALLS) for i, m, sig, _, w in calls if w != INVALID_ARGS}
    declared.update({(ITEM_INTERFACE, "Activate"): "ii", (ITEM_INTERFACE, "ContextMenu"): "ii"})
    methods = sorted({(i, m) for calls in (MENU_CALLS, ITEM_CALLS) for i, m, _, _, _ in calls})
    calls = []
    while len(calls) < count:
        interface, member = rng.choice(methods)
        kinds = [random_type(rng) for _ in range(rng.randint(0, 4))]
        signature = "".join(kinds)
        if signature != declared.get((interface, member)):
            calls.append((interface, member, signature, tuple(random_value(rng, k) for k in kinds)))
    return calls


def test_dbus_arguments(world):
    """Every method of the item and of its menu, called with arguments it does not declare, with
    none and with ids that name nothing: each call gets its answer, and the applet lives on and
    still answers."""
    world.start(speed=7)
    world.tray.wait_shows(icon_for_speed(7), 30)
    service, item_path = world.item()
    bus = dbus_wire.Bus(world.s.env["DBUS_SESSION_BUS_ADDRESS"])
    wrong = []
    for path, calls in ((item_path, ITEM_CALLS), ("/MenuBar", MENU_CALLS)):
        for interface, member, signature, values, want in calls:
            what = f"{path} {interface}.{member}({signature})"
            try:
                answer = bus.call(service, path, interface, member, signature, *values)
            except (OSError, ConnectionError) as e:
                answer = f"no answer ({e})"
            got = "return" if getattr(answer, "kind", None) == dbus_wire.METHOD_RETURN else getattr(answer, "error", answer)
            if got != want:
                wrong.append(f"{what}: {got}, expected {want}")
                log(f"WRONG {what}: {got}")
            if not world.applet.alive():
                raise Failure(f"{what} ended the applet (code {world.applet.popen.returncode}); "
                              f"before it: {wrong}")
    # Then random arguments, as a fuzzer would send them: each gets InvalidArgs.
    for n, (interface, member, signature, values) in enumerate(random_calls(300, seed=23)):
        path = "/MenuBar" if interface == MENU_INTERFACE or (interface == PROPERTIES and n % 2) else item_path
        answer = bus.call(service, path, interface, member, signature, *values)
        if answer.kind != dbus_wire.ERROR or answer.error != INVALID_ARGS:
            wrong.append(f"{path} {interface}.{member}({signature}): {answer}")
        if not world.applet.alive():
            raise Failure(f"{interface}.{member}({signature}) ended the applet")
    bus.close()
    log(f"{len(ITEM_CALLS) + len(MENU_CALLS)} calls and 300 with random arguments answered")
    if wrong:
        raise Failure(f"{len(wrong)} calls answered wrongly:\n" + "\n".join(wrong))
    _, _, entries = world.sni_menu()
    if [label for label, _ in entries] != MENU_LABELS:
        raise Failure(f"the menu now reads {entries}")
    world.tray.wait_shows(icon_for_speed(7), 10)
    world.assert_running()


# --- the dialogs

DIALOG_SCREEN = (800, 600)  # the options dialog is larger than the tray tests' screen
OPTIONS, ABOUT = "Options", "About Zephra"
DIALOG_UNITS = {OPTIONS: (307, 210), ABOUT: (278, 318)}
SETTING_NAMES = ["CheckOldData", "FlashSpeed", "PlaySound", "FlashLimit", "OldDataLimit",
                 "SoundLimit", "TypeOfSound", "SoundFileToPlay", "PreconfiguredSound"]
TEXT_SETTINGS = {"SoundFileToPlay", "PreconfiguredSound"}


def settings_path(s):
    return os.path.join(s.env["XDG_CONFIG_HOME"], "Tollaby Software", "Zephra.conf")


def read_settings(s):
    """The settings file's values: numbers as int, texts as str."""
    values = {}
    for line in open(settings_path(s), errors="replace").read().splitlines():
        m = re.fullmatch(r'\s*(\w+)\s*=\s*(?:(-?\d+)|"((?:[^"\\]|\\.)*)")\s*', line)
        if m:
            values[m.group(1)] = int(m.group(2)) if m.group(2) is not None else m.group(3)
    return values


def write_settings(s, text):
    os.makedirs(os.path.dirname(settings_path(s)), exist_ok=True)
    with open(settings_path(s), "w") as f:
        f.write(text)


def keys(s, *names):
    s.run(["xdotool", "key", "--delay", "120", *names])


def type_text(s, text):
    s.run(["xdotool", "type", "--delay", "80", text])


def muldiv(number, numerator, denominator):
    return (number * numerator + denominator // 2) // denominator


def base_units_of(title, size):
    """The dialog base units that lay the template out at exactly this client size: the
    horizontal one in sixteenths of a pixel, as a widening leaves it."""
    w, h = DIALOG_UNITS[title]
    return [(x / 16, y) for x in range(4 * 16, 20 * 16) for y in range(8, 40)
            if (muldiv(w, x, 64), muldiv(h, y, 8)) == size]


def open_from_menu(world, title, downs):
    """Chooses a tray menu item and waits for the window it opens."""
    s = world.s
    open_xembed_menu(world)
    keys(s, *(["Down"] * downs), "Return")
    windows = wait_for(f"the {title!r} window", lambda: s.windows_named(title), 15)
    time.sleep(0.8)  # drawn, and the keyboard handed over
    return windows[0]


def open_options(world):
    return open_from_menu(world, OPTIONS, 2)


def open_about(world):
    return open_from_menu(world, ABOUT, 1)


def wait_closed(world, title):
    wait_for(f"the {title!r} window to close", lambda: not world.s.windows_named(title), 10)
    world.assert_running()


def check_dialog_window(world, window, title, before):
    """On the screen, centred, drawn, at a size the template gives; answers its base units."""
    s = world.s
    x, y, w, h = s.window_geometry(window)
    sw, sh = s.screen
    log(f"{title!r}: {w}x{h} at {x},{y}")
    if x < 0 or y < 0 or x + w > sw or y + h > sh:
        raise Failure(f"{title!r} at {x},{y} size {w}x{h} leaves the {sw}x{sh} screen")
    if abs(x + w / 2 - sw / 2) > 1 or abs(y + h / 2 - sh / 2) > 1:
        raise Failure(f"{title!r} at {x},{y} size {w}x{h} is not centred on the screen")
    units = base_units_of(title, (w, h))
    if not units:
        raise Failure(f"{title!r} is {w}x{h}, which no dialog base units give")
    shot = s.screenshot()
    region = shot.region(x, y, w, h)
    if region == before.region(x, y, w, h) or len(set(region)) < 4:
        raise Failure(f"{title!r} is not drawn on the screen")
    keep = os.environ.get("ZEPHRA_E2E_SCREENSHOTS")
    if keep:
        name = "options-linux.png" if title == OPTIONS else "about-linux.png"
        s.save_window(window, os.path.join(keep, name))
    log(f"{title!r} drawn; base units {units}")
    return units


def test_options_ok(world):
    """The options dialog from the tray menu: spins wrap from what was typed, OK stores all
    nine settings and polls at once."""
    world.start(screen=DIALOG_SCREEN, speed=7)
    s, station = world.s, world.station
    world.tray.wait_shows(icon_for_speed(7), 30)
    before = s.screenshot()
    window = open_options(world)
    check_dialog_window(world, window, OPTIONS, before)
    # The focus starts on the play-sound box; Tab goes to the sound limit, Up from 40 wraps.
    keys(s, "Tab")
    type_text(s, "40")
    keys(s, "Up")
    keys(s, "Tab", "Tab")  # the built-in sound, then its list's field
    keys(s, "ctrl+a")
    type_text(s, "Stomp")
    keys(s, "Tab", "Tab", "Tab")  # Listen, the flash box, the flash limit
    type_text(s, "25")
    keys(s, "Tab", "Tab")  # the old-data box, the minutes
    type_text(s, "30")
    keys(s, "Down")  # 29
    keys(s, "alt+f", "alt+w")  # flash off, the wave file instead of the built-in sound
    time.sleep(0.5)
    polls = station.served()
    keys(s, "Return")
    wait_closed(world, OPTIONS)
    # The applet polls every ten minutes: a poll within seconds is the one OK started.
    wait_for("the poll that OK starts", lambda: station.served() > polls, 15)
    values = read_settings(s)
    log(f"stored: {values}")
    want = {"CheckOldData": 1, "FlashSpeed": 0, "PlaySound": 1, "FlashLimit": 25,
            "OldDataLimit": 29, "SoundLimit": 0, "TypeOfSound": 1, "SoundFileToPlay": "",
            "PreconfiguredSound": "Stomp"}
    if values != want:
        raise Failure(f"the settings file holds {values}, expected {want}")


def test_options_cancel(world):
    """Esc stores nothing: the settings file stays as it was, byte for byte, both as the start-up
    left it and as the user wrote it."""
    world.start(screen=DIALOG_SCREEN, speed=7)
    s = world.s
    world.tray.wait_shows(icon_for_speed(7), 30)

    def contents():
        try:
            return open(settings_path(s), "rb").read()
        except FileNotFoundError:
            return None

    def change_and_cancel():
        was = contents()
        open_options(world)
        keys(s, "Tab")
        type_text(s, "33")
        keys(s, "alt+w", "alt+p", "alt+d")
        time.sleep(0.3)
        keys(s, "Escape")
        wait_closed(world, OPTIONS)
        time.sleep(1)
        if contents() != was:
            raise Failure(f"cancelling changed the settings file from {was!r} to {contents()!r}")

    change_and_cancel()
    write_settings(s, 'zephra-settings 1\n# kept as it is\nSoundLimit =   12\nPlaySound = 1\n'
                      'PreconfiguredSound = "Squishy"\n')
    change_and_cancel()
    log("the settings file is unchanged")


def test_options_save_fails(world):
    """OK with a read-only settings file: a message box that the options dialog owns says the
    settings could not be saved, Enter dismisses it and the dialog closes, and the file is as it
    was. (What it says, and the values held for the run: the dialog's unit test.)"""
    s = world.s
    text = 'zephra-settings 1\n# kept as it is\nFlashLimit = 20\nFlashSpeed = 1\n'
    write_settings(s, text)
    os.chmod(settings_path(s), 0o444)
    world.start(screen=DIALOG_SCREEN, speed=7)
    world.tray.wait_shows(icon_for_speed(7), 30)
    dialog = open_options(world)
    keys(s, "Return")
    boxes = wait_for("the message box", lambda: [w for w in s.windows_named("Zephra")], 10)
    owner = s.run(["xprop", "-id", str(boxes[0]), "WM_TRANSIENT_FOR"])
    log(f"message box {boxes[0]}: {owner.strip()}")
    if not re.search(r"window id # 0x0*%x\b" % dialog, owner):
        raise Failure(f"the message box is not owned by the dialog {dialog:#x}: {owner.strip()}")
    if not s.windows_named(OPTIONS):
        raise Failure("the dialog closed before its message was dismissed")
    time.sleep(0.5)
    keys(s, "Return")
    wait_closed(world, OPTIONS)
    if open(settings_path(s)).read() != text:
        raise Failure("the read-only settings file was changed")
    open_options(world)
    keys(s, "Escape")
    wait_closed(world, OPTIONS)


def read_wave_samples(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise Failure(f"{path}: expected 16-bit mono")
        data = w.readframes(w.getnframes())
        return w.getframerate(), list(struct.unpack(f"<{len(data) // 2}h", data))


def recorded_samples(s, start, end):
    with open(s.recording, "rb") as f:
        f.seek(start & ~1)
        data = f.read(max(0, (end & ~1) - (start & ~1)))
    return list(struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2]))


def correlation(a, b):
    num = sum(x * y for x, y in zip(a, b))
    den = (sum(x * x for x in a) * sum(y * y for y in b)) ** 0.5
    return num / den if den else 0.0


def best_match(recorded, sound, rate):
    """How closely the recording holds the sound: the best correlation of a stretch of the
    sound's loud part with the recording near where the sound starts in it."""
    def onset(samples):
        peak = max(abs(v) for v in samples)
        return next(i for i, v in enumerate(samples) if abs(v) > peak / 4)

    start_sound, start_recorded = onset(sound), onset(recorded)
    skip, length = rate // 10, rate // 5
    piece = sound[start_sound + skip: start_sound + skip + length]
    best = 0.0
    for shift in range(-200, 201, 1):
        at = start_recorded + skip + shift
        if at < 0 or at + length > len(recorded):
            continue
        best = max(best, correlation(piece, recorded[at: at + length]))
    return best


def test_options_listen(world):
    """"Listen to selected sound" plays the sound chosen in the list: Alarm, not the stored
    Stomp."""
    s = world.s
    write_settings(s, 'zephra-settings 1\nPreconfiguredSound = "Stomp"\nTypeOfSound = 0\n')
    world.start(screen=DIALOG_SCREEN, sound=True, speed=7)
    world.tray.wait_shows(icon_for_speed(7), 30)
    open_options(world)
    keys(s, "Tab", "Tab", "Tab", "ctrl+a")
    type_text(s, "Alarm")
    start = s.recorded_bytes()
    keys(s, "alt+l")
    wait_for("the sound", lambda: s.loudest(start, s.recorded_bytes()) > 2000, 15)
    time.sleep(2.5)  # all of it
    rate, alarm = read_wave_samples(os.path.join(world.args.icons, "..", "sounds", "ALARM.wav"))
    if rate != s.record_rate:
        raise Failure(f"ALARM is recorded at {s.record_rate} Hz, it has {rate}")
    match = best_match(recorded_samples(s, start, s.recorded_bytes()), alarm, rate)
    log(f"the recording matches ALARM with correlation {match:.3f}")
    if match < 0.9:
        raise Failure(f"the sound heard is not ALARM (correlation {match:.3f})")
    keys(s, "Escape")
    wait_closed(world, OPTIONS)


# Flips the name argv[1]/chosen.wav between the wave file and the FIFO beside it, for at most 30 s.
SWAPPER = """
import os, sys, time
folder = sys.argv[1]
chosen, next_ = os.path.join(folder, "chosen.wav"), os.path.join(folder, "next")
end = time.monotonic() + 30
fifo = False
while time.monotonic() < end:
    fifo = not fifo
    try:
        os.unlink(next_)
    except FileNotFoundError:
        pass
    os.symlink("fifo" if fifo else "alert.wav", next_)
    os.replace(next_, chosen)
"""


def test_sound_fifo(world):
    """The chosen wave file is swapped for a FIFO, and back, while Listen plays it again and
    again: no read of it waits for a writer, and Exit ends the applet within a second."""
    s = world.s
    folder = os.path.join(s.dir, "sounds")
    os.makedirs(folder)
    with open(os.path.join(world.args.icons, "..", "sounds", "ALARM.wav"), "rb") as f:
        alarm = f.read()
    with open(os.path.join(folder, "alert.wav"), "wb") as f:
        f.write(alarm)
    os.mkfifo(os.path.join(folder, "fifo"))
    chosen = os.path.join(folder, "chosen.wav")
    os.symlink("alert.wav", chosen)
    write_settings(s, f'zephra-settings 1\nTypeOfSound = 1\nSoundFileToPlay = "{chosen}"\n')
    world.start(screen=DIALOG_SCREEN, sound=True, speed=7)
    world.tray.wait_shows(icon_for_speed(7), 30)
    open_options(world)
    swapper = s.spawn("swapper", [sys.executable, "-c", SWAPPER, folder])
    s.run(["xdotool", "key", "--repeat", "200", "--delay", "10", "alt+l"], timeout=60)
    s.stop(swapper)
    keys(s, "Escape")
    wait_closed(world, OPTIONS)
    open_xembed_menu(world)
    chosen_at = time.monotonic()
    s.run(["xdotool", "key", "Up", "Return"])
    try:
        code = world.applet.popen.wait(5)
    except subprocess.TimeoutExpired:
        raise Failure("the applet still runs 5 s after Exit")
    took = time.monotonic() - chosen_at
    log(f"Exit ended the applet with code {code} after {took:.2f} s")
    if code != 0 or took > 1.0:
        raise Failure(f"Exit took {took:.2f} s and ended with code {code}")


def test_options_listen_silent(world):
    """With no sound server, "Listen to selected sound" says why in a box over the dialog, once
    for the opening: a second Listen says nothing more."""
    world.start(screen=DIALOG_SCREEN, speed=7)
    s = world.s
    world.tray.wait_shows(icon_for_speed(7), 30)
    open_options(world)
    keys(s, "alt+l")
    box = wait_for("the box saying why nothing plays", lambda: s.windows_named("Zephra"), 15)
    time.sleep(0.5)
    path = os.path.join(s.dir, "listen-silent.png")
    s.save_window(box[0], path)
    log(f"the box is saved in {path}")
    keys(s, "Return")
    wait_for("the box to close", lambda: not s.windows_named("Zephra"), 10)
    keys(s, "alt+l")
    time.sleep(3)
    if s.windows_named("Zephra"):
        raise Failure("a second Listen in the same opening told it again")
    if not s.windows_named(OPTIONS):
        raise Failure("the options dialog went away with the box")
    keys(s, "Escape")
    wait_closed(world, OPTIONS)


def test_about(world):
    """The about box with its icon; Esc closes it, and so does Enter. It is laid out at the same
    font height as the options dialog."""
    world.start(screen=DIALOG_SCREEN, speed=7)
    s, tray = world.s, world.tray
    tray.wait_shows(icon_for_speed(7), 30)
    before = s.screenshot()
    window = open_about(world)
    units = check_dialog_window(world, window, ABOUT, before)
    x, y, w, h = s.window_geometry(window)
    icon = read_ico(os.path.join(world.args.icons, "101.ico"), 32)
    found = find_icon(s.screenshot(), icon, (x, y, w, h // 4), 32)
    if not found:
        raise Failure("the about box does not show icon 101")
    log(f"icon 101 at {found}")
    keys(s, "Escape")
    wait_closed(world, ABOUT)
    open_about(world)
    keys(s, "Return")
    wait_closed(world, ABOUT)
    window = open_options(world)
    options_units = check_dialog_window(world, window, OPTIONS, before)
    # One font, one height unit; the width unit may grow for the captions of either.
    if not {y for _, y in units} & {y for _, y in options_units}:
        raise Failure(f"the about box has base units {units}, the options dialog {options_units}")
    keys(s, "Escape")
    wait_closed(world, OPTIONS)


def test_options_twice(world):
    """Options chosen while the dialog is open brings that one forward; no second opens."""
    world.start(screen=DIALOG_SCREEN, speed=7)
    s = world.s
    world.tray.wait_shows(icon_for_speed(7), 30)
    first = open_options(world)
    open_xembed_menu(world)
    keys(s, "Down", "Down", "Return")
    time.sleep(2)
    windows = s.windows_named(OPTIONS)
    if windows != [first]:
        raise Failure(f"the Options windows are {windows}, expected only {first}")
    keys(s, "Escape")
    wait_closed(world, OPTIONS)


TESTS = {
    "dark_panel": test_dark_panel,
    "light_panel": test_light_panel,
    "icons": test_icons,
    "flash": test_flash,
    "sound": test_sound,
    "menu": test_menu,
    "double_click": test_double_click,
    "second_copy": test_second_copy,
    "late_host": test_late_host,
    "icon_sizes": test_icon_sizes,
    "no_tray": test_no_tray,
    "panel_sizes": test_panel_sizes,
    "host_restart": test_host_restart,
    "dbus_arguments": test_dbus_arguments,
    "station_markup": test_station_markup,
    "sound_fifo": test_sound_fifo,
    "options_ok": test_options_ok,
    "options_cancel": test_options_cancel,
    "options_listen": test_options_listen,
    "options_listen_silent": test_options_listen_silent,
    "about": test_about,
    "options_twice": test_options_twice,
    "options_save_fails": test_options_save_fails,
}


def parse_arguments(tests, hosts=()):
    """The arguments every applet test takes, the paths made absolute."""
    parser = argparse.ArgumentParser()
    if hosts:
        parser.add_argument("--host", choices=hosts, required=True)
    parser.add_argument("--applet", required=True)
    parser.add_argument("--station", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--portal", help="appearance_portal, for the panel colour tests")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--tip-render", help="tip_render, to read XEmbed tooltips")
    parser.add_argument("--notifications", help="our notification server, for the no_tray test")
    parser.add_argument("test", choices=sorted(tests))
    args = parser.parse_args()
    args.applet, args.station, args.icons = map(os.path.abspath, (args.applet, args.station, args.icons))
    if args.tip_render:
        args.tip_render = os.path.abspath(args.tip_render)
    return args


def main():
    args = parse_arguments(TESTS, ("xembed", *SNI_HOSTS))

    def run():
        with Session(f"{args.host}-{args.test}") as session:
            TESTS[args.test](World(args, session))

    main_guard(run)


if __name__ == "__main__":
    main()
