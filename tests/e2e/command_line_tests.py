#!/usr/bin/env python3
"""The applet's command line as a table: (arguments, environment) -> (standard output, standard
error, exit code). --help and --version never touch the display; without a usable display or
platform plugin the applet says so in one line and ends with 1, never with Qt's abort.

    command_line_tests.py --applet PATH --version X.Y.Z
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

NO_SERVER = ":55"  # a display number no test starts a server on

NO_DISPLAY_LINE = r"zephra: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"


def cases(version):
    usage = r"Usage: zephra \[--help \| --version\]\n(.*\n)+"
    version_line = re.escape(f"zephra {version}") + r"\n"
    return [
        # arguments, environment, stdout, stderr, exit code
        (["--help"], {}, usage, "", 0),
        (["--version"], {}, version_line, "", 0),
        (["--version"], {"DISPLAY": NO_SERVER}, version_line, "", 0),
        (["-x", "--version", "--help"], {}, version_line, "", 0),
        (["--", "--version"], {}, "", NO_DISPLAY_LINE, 1),
        ([], {}, "", NO_DISPLAY_LINE, 1),
        (["--bogus"], {"DISPLAY": "", "WAYLAND_DISPLAY": ""}, "", NO_DISPLAY_LINE, 1),
        ([], {"DISPLAY": NO_SERVER},
         "", r'zephra: cannot open the display \(DISPLAY=:55, WAYLAND_DISPLAY unset\): '
             r'Qt platform plugin "xcb" cannot connect\n', 1),
        ([], {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-nothere"},
         "", r'zephra: cannot open the display \(DISPLAY unset, WAYLAND_DISPLAY=wayland-nothere\): '
             r'Qt platform plugin "wayland" cannot connect\n', 1),
        ([], {"QT_QPA_PLATFORM": "nosuch", "DISPLAY": NO_SERVER},
         "", r'zephra: cannot open the display \(DISPLAY=:55, WAYLAND_DISPLAY unset\): '
             r'Qt platform plugin "nosuch" is not installed; X11 needs qt6-qpa-plugins, '
             r'Wayland qt6-wayland\n', 1),
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--applet", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    home = tempfile.mkdtemp(prefix="zephra-command-line-")
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": home,
            "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_CACHE_HOME": os.path.join(home, "cache")}
    for keep in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"):
        if keep in os.environ:
            base[keep] = os.environ[keep]
    failures = []
    try:
        for argv, env, want_out, want_err, want_code in cases(args.version):
            result = subprocess.run([args.applet, *argv], env={**base, **env}, capture_output=True,
                                    text=True, timeout=30, stdin=subprocess.DEVNULL)
            got = (result.stdout, result.stderr, result.returncode)
            ok = (re.fullmatch(want_out, result.stdout) and re.fullmatch(want_err, result.stderr)
                  and result.returncode == want_code)
            print(f"{'ok  ' if ok else 'FAIL'} {argv} {env} -> exit {result.returncode}, "
                  f"stdout {result.stdout[:40]!r}, stderr {result.stderr!r}", flush=True)
            if not ok:
                failures.append((argv, env, got))

        # Arguments that are not ours start the applet as if there were none; "-display" is
        # not Qt's either.
        applet = subprocess.Popen([args.applet, "--bogus", "-display", NO_SERVER, "x"],
                                  env={**base, "QT_QPA_PLATFORM": "offscreen"},
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        try:
            applet.wait(3)
            failures.append((["--bogus"], "offscreen", (*applet.communicate(), applet.returncode)))
            print(f"FAIL the applet with unknown arguments ended with {applet.returncode}")
        except subprocess.TimeoutExpired:
            applet.send_signal(signal.SIGTERM)
            applet.communicate(timeout=10)
            print("ok   unknown arguments: the applet runs on the offscreen platform")
    finally:
        shutil.rmtree(home, ignore_errors=True)
    if failures:
        for failure in failures:
            print(f"FAIL: {failure}")
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
