#!/usr/bin/env python3
"""The Debian package, checked as built and as installed.

    package_test.py lint --deb-dir DIR --icons DIR
    package_test.py install --deb-dir DIR --icons DIR --station PATH --port N

lint: the package's files, the validators and lintian. install (root only, else exit 77):
apt-get installs the package, the applet starts from PATH under Xvfb in trayer and shows the
station's speed, and apt-get purge leaves nothing of it behind.
"""

import argparse
import fcntl
import glob
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import Failure, Session, log, main_guard, private_network, read_ico  # noqa: E402
from tray_tests import Station, Tray, icon_for_speed  # noqa: E402

SKIP = 77
APP_ID = "com.example.tollaby.Zephra"
STARTUP_ICON, ABOUT_ICON = 131, 101

PACKAGE_FILES = {
    "/usr/bin/zephra",
    "/usr/share/applications/zephra.desktop",
    "/etc/xdg/autostart/zephra.desktop",
    f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
    "/usr/share/man/man1/zephra.1.gz",
    "/usr/share/doc/zephra/copyright",
    "/usr/share/doc/zephra/changelog.gz",
} | {f"/usr/share/icons/hicolor/{n}x{n}/apps/zephra.png" for n in (16, 22, 24, 32, 48, 64, 128, 256)}

# What lintian may still say, and why it stays.
LINTIAN_ACCEPTED = {
    # CPack strips with plain strip, which keeps the compiler's version notes.
    "binary-has-unneeded-section": ".comment is left by cpack's strip",
}

# Beyond what dpkg-shlibdeps finds: the platform plugins, without which Qt opens no display;
# and what the applet opens only when needed.
DEPENDS = {"qt6-qpa-plugins", "libqt6widgets6", "libqt6dbus6"}
RECOMMENDS = {"qt6-wayland", "libpulse0", "libcanberra0"}


def run(argv, check=True, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(argv)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result


def the_deb(deb_dir):
    debs = glob.glob(os.path.join(deb_dir, "zephra_*.deb"))
    if len(debs) != 1:
        raise Failure(f"expected one zephra_*.deb in {deb_dir}, found {debs}")
    return debs[0]


# ---------------------------------------------------------------------------------------------
# Icons


def read_png(path):
    """(edge, pixels) of a square 8-bit paletted PNG, as ours are: row-major (r, g, b), None
    where transparent. Partial transparency would be a smoothed edge, and fails."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path}: not a PNG file")
    chunks, idat, at = {}, b"", 8
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8 : at + 8 + length]
        at += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if (depth, colour, interlace) != (8, 3, 0) or width != height:
        raise Failure(f"{path}: not a square 8-bit paletted picture")
    plte = chunks[b"PLTE"]
    palette = [tuple(plte[i : i + 3]) for i in range(0, len(plte), 3)]
    alpha = list(chunks.get(b"tRNS", b"")) + [255] * len(palette)
    raw = zlib.decompress(idat)
    pixels = []
    for y in range(height):
        row = raw[y * (width + 1) : (y + 1) * (width + 1)]
        if row[0] != 0:
            raise Failure(f"{path}: row {y} uses a filter this reader does not undo")
        for index in row[1:]:
            if alpha[index] not in (0, 255):
                raise Failure(f"{path}: a partly transparent pixel")
            pixels.append(None if alpha[index] == 0 else palette[index])
    return width, pixels


def enlarged(image, edge, factor):
    return [image[(y // factor) * edge + x // factor] for y in range(edge * factor) for x in range(edge * factor)]


def centred(image, edge, size):
    margin = (size - edge) // 2
    out = [None] * (size * size)
    for i, p in enumerate(image):
        out[(i // edge + margin) * size + i % edge + margin] = p
    return out


def check_icons(root, icons_dir):
    """Each size is the tray's 16 pixel windsurfer or the about box's 32 pixel one, enlarged
    by whole pixels or centred on transparency: never resampled."""
    small = read_ico(os.path.join(icons_dir, f"{STARTUP_ICON}.ico"), 16)
    large = read_ico(os.path.join(icons_dir, f"{ABOUT_ICON}.ico"), 32)
    expected = {
        16: small,
        22: centred(small, 16, 22),
        24: centred(small, 16, 24),
        32: large,
        48: enlarged(small, 16, 3),
        64: enlarged(large, 32, 2),
        128: enlarged(large, 32, 4),
        256: enlarged(large, 32, 8),
    }
    for size, want in expected.items():
        path = os.path.join(root, f"usr/share/icons/hicolor/{size}x{size}/apps/zephra.png")
        edge, got = read_png(path)
        if edge != size:
            raise Failure(f"{path}: {edge} pixels in the {size} pixel folder")
        wrong = sum(1 for a, b in zip(got, want) if a != b)
        if wrong:
            raise Failure(f"{path}: {wrong} pixels differ from the windsurfer")
    log(f"icons: {sorted(expected)} are the windsurfer, pixel for pixel")


# ---------------------------------------------------------------------------------------------
# lint


def desktop_entry(path):
    entry = {}
    for line in open(path, encoding="utf-8").read().splitlines():
        key, sep, value = line.partition("=")
        if sep and not line.startswith("#"):
            entry[key.strip()] = value.strip()
    return entry


def lintian_tags(deb):
    result = run(["lintian", "--display-info", "--pedantic", "--display-experimental", "--tag-display-limit", "0", deb],
                 check=False)
    if result.returncode not in (0, 1, 2):
        raise Failure(f"lintian failed to run ({result.returncode}): {result.stderr}")
    tags = []
    for line in result.stdout.splitlines():
        # "W: zephra: tag-name details"
        parts = line.split()
        if len(parts) >= 3 and len(parts[0]) == 2 and parts[0].endswith(":"):
            tags.append((parts[0][0], parts[2], line))
    return tags


def test_lint(args):
    deb = the_deb(args.deb_dir)
    with tempfile.TemporaryDirectory(prefix="zephra-deb-") as root:
        run(["dpkg-deb", "-x", deb, root])
        files = {"/" + os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs}
        if files != PACKAGE_FILES:
            raise Failure(f"package files: missing {sorted(PACKAGE_FILES - files)}, "
                          f"unexpected {sorted(files - PACKAGE_FILES)}")

        menu = os.path.join(root, "usr/share/applications/zephra.desktop")
        autostart = os.path.join(root, "etc/xdg/autostart/zephra.desktop")
        run(["desktop-file-validate", menu, autostart])
        for path in (menu, autostart):
            entry = desktop_entry(path)
            wanted = {"Type": "Application", "Exec": "zephra", "Icon": "zephra", "Categories": "Utility;"}
            wrong = {k: entry.get(k) for k, v in wanted.items() if entry.get(k) != v}
            if wrong:
                raise Failure(f"{path}: {wrong}")
        metainfo = os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        run(["appstreamcli", "validate", "--no-net", metainfo])
        # The tree as a whole: the metainfo's launchable names the menu entry that is there.
        run(["appstreamcli", "validate-tree", "--no-net", root])
        log("desktop-file-validate and appstreamcli: no complaint")
        check_icons(root, args.icons)

    fields = control_fields(deb, "Depends", "Recommends")
    log(f"control: {fields}")
    for field, wanted in (("Depends", DEPENDS), ("Recommends", RECOMMENDS)):
        missing = wanted - fields[field]
        if missing:
            raise Failure(f"{field} lacks {sorted(missing)}: {sorted(fields[field])}")
    if any(name.startswith("libcurl") for name in fields["Depends"]):
        raise Failure("the package depends on libcurl, which the applet no longer links")
    check_hardening(deb)

    tags = lintian_tags(deb)
    for _, tag, line in tags:
        log(f"lintian: {line}" + (f"  (stays: {LINTIAN_ACCEPTED[tag]})" if tag in LINTIAN_ACCEPTED else ""))
    new = [line for level, tag, line in tags
           if tag not in LINTIAN_ACCEPTED or level in "EW" or tag.startswith("hardening-")]
    if new:
        raise Failure("lintian says more than it is known to:\n" + "\n".join(new))


def control_fields(deb, *names):
    """{field: set of package names}, versions and alternatives' bars left out."""
    fields = {}
    for name in names:
        text = run(["dpkg-deb", "-f", deb, name]).stdout
        fields[name] = {alternative.split("(")[0].strip()
                        for part in text.split(",") for alternative in part.split("|") if alternative.strip()}
    return fields


def check_hardening(deb):
    """The installed binary as Debian's hardening makes it: a position-independent executable,
    full RELRO with immediate binding, the stack protector and fortified functions."""
    with tempfile.TemporaryDirectory(prefix="zephra-elf-") as root:
        run(["dpkg-deb", "-x", deb, root])
        binary = os.path.join(root, "usr/bin/zephra")
        header = run(["readelf", "-hlW", binary]).stdout
        dynamic = run(["readelf", "-dW", binary]).stdout
        symbols = run(["readelf", "--dyn-syms", "-W", binary]).stdout
    found = {
        "PIE": "DYN (Position-Independent Executable file)" in header,
        "RELRO": "GNU_RELRO" in header,
        "bind now": "BIND_NOW" in dynamic or re.search(r"FLAGS_1.*\bNOW\b", dynamic) is not None,
        "stack protector": "__stack_chk_fail" in symbols,
        "fortify": re.search(r"__\w+_chk\b", symbols.replace("__stack_chk_fail", "")) is not None,
    }
    log(f"hardening: {found}")
    lacking = [name for name, present in found.items() if not present]
    if lacking:
        raise Failure(f"/usr/bin/zephra is built without {lacking}")


# ---------------------------------------------------------------------------------------------
# install


def package_state():
    result = run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "zephra"], check=False)
    return result.stdout.strip() if result.returncode == 0 else ""


def apt_get(*argv):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return run(["apt-get", "-y", "-q", *argv], env=env, timeout=240)


def show_in_tray(args):
    with Session("package") as session:
        session.start_xvfb()
        session.start_trayer()
        station = Station(session, args.station, args.port)
        station.set(speed=7)
        tray = Tray(session, args.icons)
        tray.park_mouse()
        version = session.run(["zephra", "--version"]).strip()
        if not re.fullmatch(r"zephra \d+\.\d+\.\d+", version):
            raise Failure(f"zephra --version says {version!r}")
        applet = session.spawn("applet", ["zephra"])
        log(f"zephra started from PATH ({run(['sh', '-c', 'command -v zephra']).stdout.strip()}), pid {applet.pid}")
        tray.wait_shows(icon_for_speed(7), 30)
        if station.served() == 0:
            raise Failure("the icon shows 7, but the station was never asked")
        if not applet.alive():
            raise Failure(f"the applet ended with code {applet.popen.returncode}")
        shot = tray.save("installed-tray")
        log(f"the installed applet shows the station's speed in trayer ({shot})")


def test_install(args):
    if os.geteuid() != 0:
        log("SKIP: installing a package needs root")
        sys.exit(SKIP)
    deb = os.path.abspath(the_deb(args.deb_dir))
    # The machine has one package database: an install test of another checkout waits its turn.
    lock = open("/tmp/zephra-package-install.lock", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    if package_state():
        raise Failure(f"zephra is on this machine already ({package_state()}): purge it first")
    # Before anything starts: the installed program polls the build's fixed data server port.
    if private_network() != "private":
        raise Failure(f"no network of the test's own: {private_network()}")
    installed = []
    try:
        apt_get("install", "--no-install-recommends", deb)
        if package_state() != "ii":
            raise Failure(f"after apt-get install the package is {package_state()!r}")
        installed = run(["dpkg-query", "-L", "zephra"]).stdout.splitlines()
        missing = PACKAGE_FILES - set(installed)
        if missing:
            raise Failure(f"dpkg does not list {sorted(missing)}")
        show_in_tray(args)
    finally:
        if package_state():
            apt_get("purge", "zephra")
    if package_state():
        raise Failure(f"after apt-get purge the package is {package_state()!r}")
    left = [path for path in installed if os.path.lexists(path) and not owned_by_others(path)]
    if left:
        raise Failure(f"left behind after purge: {left}")
    log(f"purged: of the {len(installed)} paths the package listed, only folders of other packages are left")


def owned_by_others(path):
    return os.path.isdir(path) and not os.path.islink(path) and run(["dpkg-query", "-S", path], check=False).returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("test", choices=("lint", "install"))
    parser.add_argument("--deb-dir", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--station")
    parser.add_argument("--port", type=int)
    args = parser.parse_args()
    main_guard(lambda: {"lint": test_lint, "install": test_install}[args.test](args))


if __name__ == "__main__":
    main()
