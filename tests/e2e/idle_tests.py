#!/usr/bin/env python3
"""End-to-end tests of what the applet costs while nothing happens: the host hears nothing of a
poll that changes nothing, and the sound libraries are mapped only once a sound plays.

    idle_tests.py --host xembed|sni --applet PATH --station PATH --icons DIR --port N TEST
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tray_tests  # noqa: E402
from harness import Failure, Skip, log, wait_for  # noqa: E402
from tray_tests import icon_for_speed  # noqa: E402

SOUND_LIBRARIES = re.compile(r"/lib(pulse|pulse-simple|canberra)\.so")


def sound_libraries_mapped(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return sorted({m.group(0) for m in SOUND_LIBRARIES.finditer(maps.read())})


def steady_body(world, speed):
    """A body file of one reading, stamped now: the station's own gusts vary from poll to poll."""
    stamp = time.strftime("%m/%d/%y\r\nTime=%H:%M")
    path = os.path.join(world.s.dir, f"steady-{speed}.txt")
    with open(path, "w", newline="") as f:
        f.write(f"[Time]\r\nDate={stamp}\r\n[Wind]\r\nCurrent={speed}\r\nwind direction=W\r\n"
                "[Gust]\r\ncurrent=9\r\nhigh=12\r\ntime high=10:00\r\n")
    return path


def test_quiet_tray(world):
    """SNI: calm polls with the same reading send no NewIcon and no NewToolTip; a change does."""
    world.start(body_file=steady_body(world, 7))
    tray, station, s = world.tray, world.station, world.s
    tray.wait_shows(icon_for_speed(7), 30)
    station.await_polls(1)
    monitor = s.spawn(
        "dbus-monitor",
        ["dbus-monitor", "--session", "type='signal',interface='org.kde.StatusNotifierItem'"],
    )
    wait_for("dbus-monitor", lambda: "NameAcquired" in monitor.log_text(), 10)

    def signals(name):
        return monitor.log_text().count(f"member={name}")

    station.await_polls(3)
    quiet = {name: signals(name) for name in ("NewIcon", "NewToolTip")}
    log(f"three calm polls: {quiet}")
    if any(quiet.values()):
        raise Failure(f"the host was told of changes that change nothing: {quiet}")

    station.set(body_file=steady_body(world, 8))
    tray.wait_shows(icon_for_speed(8), 30)
    wait_for("NewIcon and NewToolTip for the new speed", lambda: signals("NewIcon") and signals("NewToolTip"), 10)
    world.assert_running()


def test_lazy_sound(world):
    """No sound library is mapped before the first alert; the alert maps them and sounds."""
    world.start(sound=True, speed=7)
    tray, station, s = world.tray, world.station, world.s
    tray.wait_shows(icon_for_speed(7), 30)
    station.await_polls(2)
    before = sound_libraries_mapped(world.applet.pid)
    log(f"before an alert: {before or 'none'}")
    if before:
        raise Failure(f"sound libraries mapped before any sound: {before}")

    loud_from = s.recorded_bytes()
    station.set(speed=18)
    wait_for("the alert sound", lambda: s.loudest(loud_from, s.recorded_bytes()) > 2000, 30)
    after = sound_libraries_mapped(world.applet.pid)
    log(f"after the alert: {after}")
    if "/libpulse-simple.so" not in after:
        raise Failure(f"the alert played without libpulse-simple mapped? {after}")
    world.assert_running()


def test_missing_sound_library(world):
    """libpulse-simple made unreadable for the applet alone: the alert costs that sound and one
    line on standard error, never the applet."""
    library = "/usr/lib/x86_64-linux-gnu/libpulse-simple.so.0"
    if os.geteuid() != 0:
        raise Skip("hiding a library with a bind mount needs root")
    if not os.path.exists(library):
        raise Failure(f"{library} is not installed")
    s = world.s
    empty = os.path.join(s.dir, "empty.so")
    open(empty, "w").close()
    wrapper = os.path.join(s.bin, "applet-without-pulse-simple")
    with open(wrapper, "w") as f:
        f.write(f'#!/bin/sh\nmount --bind "{empty}" "{library}" || exit 97\nexec "{world.args.applet}"\n')
    os.chmod(wrapper, 0o755)
    spawn = s.spawn

    def spawn_in_own_mounts(name, argv, **kw):
        if name == "applet":
            argv = ["unshare", "-m", "--propagation", "private", wrapper]
        return spawn(name, argv, **kw)

    s.spawn = spawn_in_own_mounts
    world.start(speed=7)
    tray, station = world.tray, world.station
    tray.wait_shows(icon_for_speed(7), 30)
    for speed in (18, 19):
        station.set(speed=speed)
        tray.wait_shows(icon_for_speed(speed), 30)
        station.await_polls(1)
    world.assert_running()
    lines = [line for line in world.applet.log_text().splitlines() if "libpulse-simple" in line]
    log(f"standard error: {lines}")
    if len(lines) != 1:
        raise Failure(f"expected one line about libpulse-simple, got {lines}")


TESTS = {
    "quiet_tray": test_quiet_tray,
    "lazy_sound": test_lazy_sound,
    "missing_sound_library": test_missing_sound_library,
}

if __name__ == "__main__":
    tray_tests.TESTS = TESTS
    tray_tests.main()
