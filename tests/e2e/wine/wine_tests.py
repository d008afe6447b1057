#!/usr/bin/env python3
"""End-to-end tests of Zephra.exe under Wine: Wine's own desktop shell draws the taskbar under
Xvfb, the station simulator serves the readings on loopback.

    wine_tests.py --applet Zephra.exe --station PATH --icons DIR --sounds DIR --port N TEST

The applet must have been built for 127.0.0.1:N with a short poll interval.
"""

import argparse
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))

from harness import Failure, log, main_guard, wait_for  # noqa: E402
import tray_tests  # noqa: E402
from tray_tests import NO_READING_ICON, STARTUP_ICON, Station, icon_for_speed  # noqa: E402
from wine_harness import Tray, WineSession, wave_data, x_class_of  # noqa: E402

# A reading as the station would send it, but fixed, so that the scratch file can be compared
# byte for byte. The time is filled in at the start of the test, so that the reading is fresh.
BODY = (
    "[Time]\r\nDate={date}\r\nTime={time}\r\n"
    "[Wind]\r\nCurrent={speed}\r\nwind direction=WSW\r\n"
    "[Gust]\r\ncurrent=11\r\nhigh=14\r\ntime high={time}\r\n"
)


def fixed_body(speed):
    now = time.localtime()
    return BODY.format(date=time.strftime("%m/%d/%y", now), time=time.strftime("%H:%M", now), speed=speed)


class World(tray_tests.World):
    def __init__(self, args, session):
        super().__init__(args, session)
        self.tray = Tray(session, args.icons)

    def start(self, sound=False, before_applet=None, **station):
        self.s.start_xvfb()
        if sound:
            self.s.capture_sound()
        self.s.start_wine()
        if before_applet:
            before_applet()
        self.station = Station(self.s, self.args.station, self.args.port)
        if station:
            self.station.set(**station)
        self.tray.park_mouse()
        self.applet = self.s.spawn("applet", ["wine", self.args.applet])
        log(f"applet started, pid {self.applet.pid}")

    def open_menu(self):
        """Right-click on the icon; the menu's own window gets the keyboard, as no window manager
        would hand it over."""
        s, klass = self.s, x_class_of(self.args.applet)
        before = set(s.windows_of_class(klass))
        x, y = self.tray.centre()
        s.run(["xdotool", "mousemove", str(x), str(y), "click", "3"])
        menus = wait_for("the tray menu's window", lambda: set(s.windows_of_class(klass)) - before, 10)
        menu = max(menus)
        time.sleep(0.5)  # drawn
        s.run(["xdotool", "windowfocus", "--sync", str(menu)])
        return menu

    def choose(self, *keys):
        self.open_menu()
        self.s.run(["xdotool", "key", "--delay", "150", *keys])

    def assert_opened_once(self):
        wait_for("the wind page to be opened", self.s.opened, 15)
        time.sleep(1.5)  # a second opening would have come by now
        if self.s.opened() != [self.url]:
            raise Failure(f"the opener was called with {self.s.opened()}, expected once {self.url}")
        log(f"opened: {self.s.opened()}")


def test_icons(world):
    """The start-up icon until the first reading, then the speed's icon, then another speed's."""
    # The first answer is held back, so that the start-up icon is seen for certain.
    world.start(speed=7, delay_ms=8000)
    tray = world.tray
    tray.wait_shows(STARTUP_ICON, 60)
    world.station.set(speed=7)
    tray.wait_shows(icon_for_speed(7), 30)
    world.station.set(speed=15)
    tray.wait_shows(icon_for_speed(15), 30)
    world.assert_running()


def test_stale(world):
    """A reading older than OldDataLimit (15 minutes) shows the question mark; a fresh one
    brings the speed back."""
    world.start(speed=9)
    tray = world.tray
    tray.wait_shows(icon_for_speed(9), 60)
    world.station.set(speed=9, stale_minutes=60)
    tray.wait_shows(NO_READING_ICON, 30)
    world.station.set(speed=12)
    tray.wait_shows(icon_for_speed(12), 30)
    world.assert_running()


def test_scratch_file(world):
    """C:\\windlog.ini holds exactly the body that the station sent, and the tray its speed."""
    body_path = os.path.join(world.s.dir, "body.txt")
    body = fixed_body(6).encode()
    with open(body_path, "wb") as f:
        f.write(body)
    world.start(body_file=body_path)
    world.tray.wait_shows(icon_for_speed(6), 60)
    scratch = os.path.join(world.s.drive_c, "windlog.ini")
    got = open(scratch, "rb").read()
    if got != body:
        raise Failure(f"windlog.ini holds {got!r}, the station sent {body!r}")
    log(f"windlog.ini holds the {len(body)} bytes sent")
    world.assert_running()


def test_scratch_unwritable(world):
    """A read-only C:\\windlog.ini: the tray still shows the reading received, and no other
    file is left in C:\\."""
    s = world.s
    scratch = os.path.join(s.drive_c, "windlog.ini")
    old = fixed_body(3).encode()
    listing = {}

    def lock_scratch():
        with open(scratch, "wb") as f:
            f.write(old)
        s.make_unwritable(scratch)
        listing["before"] = set(os.listdir(s.drive_c))

    world.start(speed=8, before_applet=lock_scratch)
    world.tray.wait_shows(icon_for_speed(8), 60)
    world.station.await_polls(2)
    time.sleep(1)  # the second poll's end
    world.tray.steady(icon_for_speed(8), 1)
    if open(scratch, "rb").read() != old:
        raise Failure("the read-only windlog.ini was changed")
    left = set(os.listdir(s.drive_c)) - listing["before"]
    if left:
        raise Failure(f"files left in C:\\: {sorted(left)}")
    world.assert_running()


def test_sound(world):
    """Above SoundLimit (17) the built-in "ALARM" plays: the device receives its samples."""
    world.start(sound=True, speed=18)
    world.tray.wait_shows(icon_for_speed(18), 60)
    want = wave_data(os.path.join(world.args.sounds, "ALARM.wav"))
    wait_for("the alarm's samples at the sound device", lambda: want in world.s.captured(), 20)
    log(f"the device received the alarm's {len(want)} bytes ({len(world.s.captured())} in all)")
    world.assert_running()


def test_menu_wind_page(world):
    """"View Velmar page", the third entry of the tray menu, opens the wind page once."""
    world.start(speed=7)
    world.tray.wait_shows(icon_for_speed(7), 60)
    world.choose("Down", "Down", "Down", "Return")
    world.assert_opened_once()
    world.assert_running()


def test_exit(world):
    """"Exit", the last entry of the tray menu, ends the program with exit code 0."""
    world.start(speed=7)
    world.tray.wait_shows(icon_for_speed(7), 60)
    world.choose("Up", "Return")  # Up from nothing lands on the last entry
    try:
        code = world.applet.popen.wait(20)
    except Exception:
        raise Failure("the applet still runs 20 s after Exit")
    if code != 0:
        raise Failure(f"the applet ended with code {code} after Exit")
    exe = os.path.basename(world.args.applet)
    wait_for(f"{exe} to leave the prefix", lambda: not world.s.wine_pids(exe), 10)
    log("ended with code 0")
    if world.s.opened():
        raise Failure(f"Exit opened {world.s.opened()}")


TESTS = {
    "icons": test_icons,
    "stale": test_stale,
    "flash": tray_tests.test_flash,
    "scratch_file": test_scratch_file,
    "scratch_unwritable": test_scratch_unwritable,
    "sound": test_sound,
    "menu_wind_page": test_menu_wind_page,
    "double_click": tray_tests.test_double_click,
    "exit": test_exit,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--applet", required=True)
    parser.add_argument("--station", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--sounds", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("test", choices=sorted(TESTS))
    args = parser.parse_args()
    args.applet, args.station, args.icons, args.sounds = map(
        os.path.abspath, (args.applet, args.station, args.icons, args.sounds)
    )

    def run():
        with WineSession(f"wine-{args.test}") as session:
            TESTS[args.test](World(args, session))

    main_guard(run)


if __name__ == "__main__":
    main()
