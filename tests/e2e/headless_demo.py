#!/usr/bin/env python3
"""The demo on a machine without a display: the applet and the station inside Xvfb with trayer,
until the live speed shows; then a picture of the tray, cropped and enlarged, for the eye.

    headless_demo.py --applet PATH --station PATH --icons DIR --port N --out FILE.png
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import TRAY_AREA, Failure, Session, find_icon, log, main_guard, read_ico, wait_for  # noqa: E402

SPEED_ICONS = {speed: 109 + speed for speed in range(19)}
SPEED_ICONS.update({19: 129, 20: 130})
SPEED_ICONS.update({speed: 112 + speed for speed in range(21, 42)})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--applet", required=True)
    parser.add_argument("--station", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    images = {speed: read_ico(os.path.join(args.icons, f"{group}.ico")) for speed, group in SPEED_ICONS.items()}

    def run():
        with Session("demo") as s:
            s.start_xvfb()
            s.start_trayer()
            station = s.spawn("station", [os.path.abspath(args.station), "--port", str(args.port)])
            wait_for("the station", lambda: "listening on" in station.log_text() or not station.alive(), 20)
            if not station.alive():
                raise Failure("the station did not start: " + station.log_text().strip())
            s.run(["xdotool", "mousemove", "399", "299"])
            applet = s.spawn("applet", [os.path.abspath(args.applet)])
            log(f"applet and station running on {s.display}; waiting for the live speed")

            def live_speed():
                if not applet.alive():
                    raise Failure(f"the applet ended with code {applet.popen.returncode}: {applet.log_text()}")
                shot = s.screenshot()
                for speed, image in images.items():
                    where = find_icon(shot, image, TRAY_AREA)
                    if where:
                        return speed, where, shot
                return None

            speed, (x, y), shot = wait_for("a speed icon in the tray", live_speed, 60, interval=0.3)
            log(f"the tray shows the speed {speed} at ({x}, {y})")
            raw = os.path.join(s.dir, "screen.ppm")
            shot.save_ppm(raw)
            # The tray's corner with the icon, eight times as large, without smoothing.
            subprocess.run(
                ["convert", raw, "-crop", f"{x + 20}x{y + 20}+0+0", "+repage", "-scale", "800%", out],
                check=True,
            )
            print(f"screenshot of the tray: {out}", flush=True)

    main_guard(run, done=None)


if __name__ == "__main__":
    main()
