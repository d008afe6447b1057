#!/usr/bin/env python3
"""End-to-end tests of Zephra.exe under Wine: Wine's own desktop shell draws the taskbar under
Xvfb, the station simulator serves the readings on loopback.

    wine_tests.py --applet Zephra.exe --station PATH --icons DIR --sounds DIR --port N TEST

The applet must have been built for 127.0.0.1:N with a short poll interval.
"""

import argparse
import os
import re
import shutil
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))

from harness import SCREEN, Failure, log, main_guard, wait_for  # noqa: E402
import tray_tests  # noqa: E402
from tray_tests import DARK_TWIN, NO_READING_ICON, STARTUP_ICON, Station, icon_for_speed  # noqa: E402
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

    def start(self, sound=False, before_applet=None, applet=True, **station):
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
        if applet:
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
        self.keys(*keys)

    def keys(self, *keys):
        self.s.run(["xdotool", "key", "--delay", "150", *keys])

    def type(self, text):
        self.s.run(["xdotool", "type", "--delay", "80", text])

    def open_dialog(self, *menu_keys):
        """Chooses a tray menu entry that opens a dialog, and gives the dialog's window the
        keyboard."""
        s, klass = self.s, x_class_of(self.args.applet)
        before = set(s.windows_of_class(klass))
        self.choose(*menu_keys)
        found = wait_for("the dialog's window", lambda: set(s.windows_of_class(klass)) - before, 15)
        dialog = max(found)
        time.sleep(0.7)  # drawn
        s.run(["xdotool", "windowfocus", "--sync", str(dialog)])
        log(f"dialog window {dialog}")
        return dialog

    def dialog_open(self, window):
        return window in self.s.windows_of_class(x_class_of(self.args.applet))

    def assert_dialog_closes(self, window):
        wait_for("the dialog to close", lambda: not self.dialog_open(window), 10)
        log("the dialog closed")

    def dialog_rect(self, window):
        # Where the window is on the screen: Wine's desktop is the parent of its X window.
        info = self.s.run(["xwininfo", "-id", str(window)])
        field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info)[1])  # noqa: E731
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"))

    def dialog_pixels(self, window):
        x, y, w, h = self.dialog_rect(window)
        return self.s.screenshot().region(x, y, w, h)

    def shoot_dialog(self, window, name):
        """The dialog's part of the screen, into the test's folder and, when ZEPHRA_E2E_SHOTS
        names a folder, there as well."""
        x, y, w, h = self.dialog_rect(window)
        # The mouse away from the tray, whose tip would lie over the picture.
        self.s.run(["xdotool", "mousemove", "2", "2"])
        time.sleep(1.0)
        shot = self.s.screenshot()
        colours = {shot.px(x + i, y + j) for i in range(0, w, 3) for j in range(0, h, 3)}
        if len(colours) < 3:
            raise Failure(f"the dialog at {x},{y} {w}x{h} shows {len(colours)} colour(s) only")
        path = os.path.join(self.s.dir, name + ".png")
        self.s.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path])
        folder = os.environ.get("ZEPHRA_E2E_SHOTS")
        if folder:
            shutil.copy(path, os.path.join(folder, name + ".png"))
        log(f"dialog {w}x{h} at {x},{y} saved in {path}")

    def assert_ends_cleanly(self, cause):
        try:
            code = self.applet.popen.wait(20)
        except Exception:
            raise Failure(f"the applet still runs 20 s after {cause}")
        if code != 0:
            raise Failure(f"the applet ended with code {code} after {cause}")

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
    # Polled twice and never a dialog or a sound: what only those need is not loaded.
    pid = world.s.wine_pids(os.path.basename(world.args.applet))[0]
    with open(f"/proc/{pid}/maps") as f:
        mapped = {os.path.basename(line.split()[-1]).lower() for line in f if "/" in line}
    needless = sorted(mapped & {"comdlg32.dll", "comctl32.dll", "winmm.dll", "winspool.drv"})
    if needless:
        raise Failure(f"the idle applet has mapped {', '.join(needless)}")
    log("the idle applet maps no dialog, sound or printing DLL")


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
    world.assert_ends_cleanly("Exit")
    exe = os.path.basename(world.args.applet)
    wait_for(f"{exe} to leave the prefix", lambda: not world.s.wine_pids(exe), 10)
    log("ended with code 0")
    if world.s.opened():
        raise Failure(f"Exit opened {world.s.opened()}")


# The options dialog is about 470 by 370 pixels: room for it and its message boxes.
DIALOG_SCREEN = (800, 600)
DIALOG_TESTS = ("options_ok", "options_cancel", "options_listen", "options_twice", "about")
SETTINGS_KEY = "HKCU\\Software\\Tollaby Software\\Zephra"
ABOUT_KEYS = ("Down", "Return")  # the first entry of the tray menu
OPTIONS_KEYS = ("Down", "Down", "Return")  # the second


def stored(world):
    """The settings key's values as {name: int or str}, each of the type it must have."""
    got = {}
    for name, (kind, data) in world.s.reg_values(SETTINGS_KEY).items():
        want = "REG_SZ" if name in ("SoundFileToPlay", "PreconfiguredSound") else "REG_DWORD"
        if kind != want:
            raise Failure(f"{name} is stored as {kind}, not {want}")
        got[name] = int(data, 16) if kind == "REG_DWORD" else data
    return got


def test_options_ok(world):
    """Every control typed or clicked into, a spin stepped past both its ends, Enter: all nine
    settings are in the registry with their types, and the station is polled at once. The poll
    interval is long here, so that a poll after OK is the dialog's doing."""
    world.start(speed=7)
    world.tray.wait_shows(icon_for_speed(7), 60)
    station = world.station
    dialog = world.open_dialog(*OPTIONS_KEYS)
    world.shoot_dialog(dialog, "options-wine")
    polls = station.served()
    # The focus starts on "Play the following sound"; Tab selects each box's whole text.
    world.keys("Tab")
    world.type("40")
    world.keys("Up")  # past 40: 0
    world.keys("Tab", "Tab")  # the built-in sound's radio button, then the list's field
    world.type("Squishy")
    world.keys("alt+w", "Tab")  # the wave file: its box opens
    world.type("C:\\Sounds\\gust.wav")
    world.keys("Tab", "Tab", "Tab")  # Listen, the flash check box, its box
    world.type("25")
    world.keys("alt+f", "Tab", "Tab")  # flashing off; the old-data check box, its box
    world.type("1")
    world.keys("Down")  # below 1: 10000
    world.keys("alt+d", "alt+p")  # the old-data check and the sound off
    if station.served() != polls:
        raise Failure("the station was polled while the dialog was open")
    world.keys("Return")
    world.assert_dialog_closes(dialog)
    wait_for("the poll after OK", lambda: station.served() > polls, 10)
    want = {
        "CheckOldData": 0,
        "FlashSpeed": 0,
        "PlaySound": 0,
        "FlashLimit": 25,
        "OldDataLimit": 10000,
        "SoundLimit": 0,
        "TypeOfSound": 1,
        "SoundFileToPlay": "C:\\Sounds\\gust.wav",
        "PreconfiguredSound": "Squishy",
    }
    got = stored(world)
    if got != want:
        raise Failure(f"the registry holds {got}, expected {want}")
    log(f"stored: {got}")
    world.assert_running()


def test_options_cancel(world):
    """Controls changed, then Esc: the stored settings stay exactly as they were."""
    before = {
        "CheckOldData": 1,
        "FlashSpeed": 1,
        "PlaySound": 1,
        "FlashLimit": 22,
        "OldDataLimit": 30,
        "SoundLimit": 19,
        "TypeOfSound": 0,
        "SoundFileToPlay": "C:\\x.wav",
        "PreconfiguredSound": "Stomp",
    }
    world.start(speed=7, before_applet=lambda: world.s.set_reg_values(SETTINGS_KEY, before))
    world.tray.wait_shows(icon_for_speed(7), 60)
    dialog = world.open_dialog(*OPTIONS_KEYS)
    untouched = world.dialog_pixels(dialog)
    world.keys("Tab")
    world.type("5")
    world.keys("alt+w", "alt+f", "alt+p")
    time.sleep(0.5)  # drawn
    if world.dialog_pixels(dialog) == untouched:
        raise Failure("the keys did not reach the dialog")
    world.keys("Escape")
    world.assert_dialog_closes(dialog)
    got = stored(world)
    if got != before:
        raise Failure(f"after Esc the registry holds {got}, before it held {before}")
    log("the settings are as they were")
    world.assert_running()


def test_options_listen(world):
    """"Alarm" typed into the list's field, Alt+L: the device receives the ALARM sound, not the
    stored one. The wind stays below the sound limit, so no alert plays."""
    preset = {"PlaySound": 1, "SoundLimit": 30, "TypeOfSound": 0, "PreconfiguredSound": "Stomp"}
    world.start(sound=True, speed=7,
                before_applet=lambda: world.s.set_reg_values(SETTINGS_KEY, preset))
    world.tray.wait_shows(icon_for_speed(7), 60)
    dialog = world.open_dialog(*OPTIONS_KEYS)
    world.keys("alt+s", "Tab")  # the built-in sound, then the list's field
    world.type("Alarm")
    world.keys("alt+l")
    want = wave_data(os.path.join(world.args.sounds, "ALARM.wav"))
    wait_for("the alarm's samples at the sound device", lambda: want in world.s.captured(), 20)
    stomp = wave_data(os.path.join(world.args.sounds, "STOMP.wav"))
    if stomp in world.s.captured():
        raise Failure("the stored sound played, not the one in the field")
    log(f"the device received the alarm's {len(want)} bytes")
    world.keys("Escape")
    world.assert_dialog_closes(dialog)
    world.assert_running()


def test_options_twice(world):
    """"Options..." again while the dialog is open: no second dialog, and the first still
    answers the keyboard."""
    world.start(speed=7)
    world.tray.wait_shows(icon_for_speed(7), 60)
    klass = x_class_of(world.args.applet)
    before = set(world.s.windows_of_class(klass))
    dialog = world.open_dialog(*OPTIONS_KEYS)
    menu = world.open_menu()
    world.keys(*OPTIONS_KEYS)
    time.sleep(3)  # a second dialog would be up by now
    extra = set(world.s.windows_of_class(klass)) - before - {dialog, menu}
    if extra:
        raise Failure(f"a second dialog opened: windows {sorted(extra)}")
    world.s.run(["xdotool", "windowfocus", "--sync", str(dialog)])
    world.keys("Escape")
    world.assert_dialog_closes(dialog)
    world.assert_running()


def test_about(world):
    """"About Zephra" opens the about box; the tray goes on changing under it; Esc closes it."""
    world.start(speed=7)
    world.tray.wait_shows(icon_for_speed(7), 60)
    dialog = world.open_dialog(*ABOUT_KEYS)
    world.shoot_dialog(dialog, "about-wine")
    world.station.set(speed=12)
    world.tray.wait_shows(icon_for_speed(12), 30)
    if not world.dialog_open(dialog):
        raise Failure("the about box closed by itself")
    world.keys("Escape")
    world.assert_dialog_closes(dialog)
    world.assert_running()


DPI_SCREEN = (1024, 768)
DESKTOP_KEY = "HKCU\\Control Panel\\Desktop"


def test_options_dpi(world):
    """The options dialog at 96 DPI, then, after the prefix's LogPixels is set to 144 (150 %),
    in a new copy: the dialog manager lays it out about 1.5 times as large."""
    world.start(speed=7)
    world.tray.wait_shows(icon_for_speed(7), 60)
    dialog = world.open_dialog(*OPTIONS_KEYS)
    small = world.dialog_rect(dialog)[2:]
    world.keys("Escape")
    world.assert_dialog_closes(dialog)
    world.choose("Up", "Return")
    world.assert_ends_cleanly("Exit")
    world.tray.wait_gone()

    world.s.set_reg_values(DESKTOP_KEY, {"LogPixels": 144})
    polls = world.station.served()
    world.applet = world.s.spawn("applet-144", ["wine", world.args.applet])
    wait_for("the first poll at 144 DPI", lambda: world.station.served() > polls, 60)
    time.sleep(1)  # the icon's update after the poll
    dialog = world.open_dialog(*OPTIONS_KEYS)
    large = world.dialog_rect(dialog)[2:]
    world.shoot_dialog(dialog, "options-wine-150")
    ratios = [b / a for a, b in zip(small, large)]
    log(f"the dialog is {small[0]}x{small[1]} at 96 DPI, {large[0]}x{large[1]} at 144: "
        f"{ratios[0]:.3f} x {ratios[1]:.3f}")
    if not all(1.4 <= r <= 1.6 for r in ratios):
        raise Failure(f"at 144 DPI the dialog is {ratios[0]:.2f} x {ratios[1]:.2f} its 96-DPI size")
    world.keys("Escape")
    world.assert_dialog_closes(dialog)
    world.assert_running()


THEME_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"


def test_dark_taskbar(world):
    """With SystemUsesLightTheme 0 the speed 7 shows in the lighter blue of its twin group, pixel
    for pixel; set to 1 with the setting-change broadcast, the usual blue image is back. (Wine's
    taskbar itself stays white: only the icon's colours can be checked here.)"""
    dark = {"SystemUsesLightTheme": 0}
    world.start(speed=7, before_applet=lambda: world.s.set_reg_values(THEME_KEY, dark))
    world.tray.wait_shows(DARK_TWIN[icon_for_speed(7)], 60)
    world.s.wine(world.args.theme_tool, "1")
    world.tray.wait_shows(icon_for_speed(7), 10)
    world.s.wine(world.args.theme_tool, "0")
    world.tray.wait_shows(DARK_TWIN[icon_for_speed(7)], 10)
    world.assert_running()


RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephra"
MACHINE_UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zephra"


def test_installer(world):
    """Zephra-2.3.0-setup.exe /S in one prefix, from a first install to the uninstall: where it
    puts the program, its shortcut and registry values; the copy it starts; the Run value's
    command; an install over a running copy, which ends that copy as Exit does; the settings
    kept across it; and an uninstall that leaves the settings and nothing else."""
    s, setup = world.s, world.args.setup
    settings = {"FlashLimit": 23, "SoundLimit": 31, "PreconfiguredSound": "Stomp"}
    world.start(speed=7, applet=False,
                before_applet=lambda: s.set_reg_values(SETTINGS_KEY, settings))
    users = os.path.join(s.drive_c, "users")
    user = next(u for u in os.listdir(users) if u.lower() != "public")
    windows_dir = f"C:\\users\\{user}\\AppData\\Local\\Programs\\Zephra"
    program_dir = os.path.join(users, user, "AppData", "Local", "Programs", "Zephra")
    shortcut = os.path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows",
                            "Start Menu", "Programs", "Zephra.lnk")
    exe = f"{windows_dir}\\Zephra.exe"
    world.args.applet = os.path.join(program_dir, "Zephra.exe")  # the menu's X class

    def running():
        return s.wine_pids("Programs\\Zephra\\Zephra.exe")

    def one_copy_shows_speed():
        world.tray.wait_shows(icon_for_speed(7), 60)
        wait_for("one running copy", lambda: len(running()) == 1, 10)
        time.sleep(1.5)  # a second copy would have shown itself by now
        if len(running()) != 1:
            raise Failure(f"{len(running())} copies run: {running()}")

    started = time.monotonic()
    s.wine(setup, "/S", timeout=90)
    log(f"installed in {time.monotonic() - started:.1f} s")
    if sorted(os.listdir(program_dir)) != ["Uninstall.exe", "Zephra.exe"]:
        raise Failure(f"the program folder holds {sorted(os.listdir(program_dir))}")
    if open(world.args.applet, "rb").read() != open(world.args.setup_applet, "rb").read():
        raise Failure("the installed Zephra.exe is not the program packed")
    if not os.path.isfile(shortcut):
        raise Failure(f"no Start menu shortcut at {shortcut}")
    for machine_wide in ("Program Files", "Program Files (x86)"):
        if os.path.exists(os.path.join(s.drive_c, machine_wide, "Zephra")):
            raise Failure(f"the installer wrote into {machine_wide}")
    run = s.reg_values(RUN_KEY).get("Zephra")
    if run != ("REG_SZ", f'"{exe}"'):
        raise Failure(f"the Run value is {run}")
    entry = s.reg_values(UNINSTALL_KEY)
    want = {
        "DisplayName": ("REG_SZ", "Zephra"),
        "DisplayVersion": ("REG_SZ", "2.3.0"),
        "Publisher": ("REG_SZ", "Tollaby Software"),
        "DisplayIcon": ("REG_SZ", f"{exe},0"),
        "InstallLocation": ("REG_SZ", windows_dir),
        "UninstallString": ("REG_SZ", f'"{windows_dir}\\Uninstall.exe"'),
        "QuietUninstallString": ("REG_SZ", f'"{windows_dir}\\Uninstall.exe" /S'),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    size_kib = int(entry.pop("EstimatedSize", ("", "0"))[1], 16)
    if entry != want:
        raise Failure(f"the uninstall entry holds {entry}, expected {want}")
    on_disk = sum(os.path.getsize(os.path.join(program_dir, f)) for f in os.listdir(program_dir))
    if abs(size_kib - on_disk // 1024) > 4:
        raise Failure(f"EstimatedSize is {size_kib} KiB, the folder holds {on_disk // 1024} KiB")
    if s.reg_values(MACHINE_UNINSTALL_KEY):
        raise Failure("an uninstall entry for all users was written")
    log(f"files, shortcut, Run value and entry ({size_kib} KiB) in place")

    # The copy the installer started, from the installed place.
    one_copy_shows_speed()
    world.choose("Up", "Return")  # Exit
    wait_for("the installer's copy to end", lambda: not running(), 20)
    world.tray.wait_gone()

    # What Windows runs at sign-in: the Run value's command line, a quoted path.
    if not (run[1].startswith('"') and run[1].endswith('"')):
        raise Failure(f"the Run value {run[1]} is not one quoted path")
    world.applet = s.spawn("applet-run-value", ["wine", run[1][1:-1]])
    one_copy_shows_speed()
    log("the Run value's command started it")

    # Over the running copy: it ends as on Exit, and the new copy is the only one.
    s.wine(setup, "/S", timeout=90)
    world.assert_ends_cleanly("the installer")
    one_copy_shows_speed()
    kept = {name: stored(world).get(name) for name in settings}
    if kept != settings:
        raise Failure(f"after installing again the settings are {kept}, before {settings}")
    log("installing again ended the running copy with code 0; the settings stayed")

    # The uninstaller runs from a copy of itself, so that it can delete its own file.
    s.wine(os.path.join(program_dir, "Uninstall.exe"), "/S", timeout=60)
    wait_for("the program folder to go", lambda: not os.path.exists(program_dir), 30)
    wait_for("the running copy to end", lambda: not running(), 20)
    left = [what for what, there in (
        ("the shortcut", os.path.exists(shortcut)),
        ("the Run value", "Zephra" in s.reg_values(RUN_KEY)),
        ("the uninstall entry", bool(s.reg_values(UNINSTALL_KEY))),
    ) if there]
    if left:
        raise Failure(f"the uninstaller left {', '.join(left)}")
    kept = {name: stored(world).get(name) for name in settings}
    if kept != settings:
        raise Failure(f"after the uninstall the settings are {kept}, before {settings}")
    log("uninstalled: the settings alone stay")


TESTS = {
    "installer": test_installer,
    "options_dpi": test_options_dpi,
    "dark_taskbar": test_dark_taskbar,
    "icons": test_icons,
    "stale": test_stale,
    "flash": tray_tests.test_flash,
    "scratch_file": test_scratch_file,
    "scratch_unwritable": test_scratch_unwritable,
    "sound": test_sound,
    "menu_wind_page": test_menu_wind_page,
    "double_click": tray_tests.test_double_click,
    "exit": test_exit,
    "options_ok": test_options_ok,
    "options_cancel": test_options_cancel,
    "options_listen": test_options_listen,
    "options_twice": test_options_twice,
    "about": test_about,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--applet", required=True)
    parser.add_argument("--station", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--sounds", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--setup", help="the installer, for the installer test")
    parser.add_argument("--theme-tool", help="set_taskbar_theme.exe, for the dark taskbar test")
    parser.add_argument("--setup-applet", help="the program the installer packs")
    parser.add_argument("test", choices=sorted(TESTS))
    args = parser.parse_args()
    args.applet, args.station, args.icons, args.sounds = map(
        os.path.abspath, (args.applet, args.station, args.icons, args.sounds)
    )

    def run():
        screen = DIALOG_SCREEN if args.test in DIALOG_TESTS else SCREEN
        screen = DPI_SCREEN if args.test == "options_dpi" else screen
        with WineSession(f"wine-{args.test}", screen) as session:
            TESTS[args.test](World(args, session))

    main_guard(run)


if __name__ == "__main__":
    main()
