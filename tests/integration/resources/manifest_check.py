#!/usr/bin/env python3
"""Reads the application manifest back out of a built Zephra.exe (resource type 24, id 1) and
checks what Windows makes of it: common controls 6, per-monitor v2 DPI awareness falling back
to system-aware, Windows 7 to 11 supported, and no elevation.

    manifest_check.py Zephra.exe
"""

import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24


def resources(pe):
    """{(type, id): bytes} of a PE file's resources with numeric type and id."""
    (pe_at,) = struct.unpack_from("<I", pe, 0x3C)
    if pe[pe_at : pe_at + 4] != b"PE\0\0":
        raise SystemExit("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", pe, pe_at + 6)
    optional = pe_at + 24
    magic = struct.unpack_from("<H", pe, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, _ = struct.unpack_from("<II", pe, directories + 2 * 8)
    table = optional + optional_size
    for i in range(sections):
        _, vsize, va, _, raw = struct.unpack_from("<8sIIII", pe, table + 40 * i)
        if va <= rsrc_rva < va + vsize:
            base = raw + (rsrc_rva - va)
            delta = va - raw
            break
    else:
        raise SystemExit("no resource section")

    def entries(at):
        named, numbered = struct.unpack_from("<12xHH", pe, base + at)
        for j in range(named + numbered):
            name, target = struct.unpack_from("<II", pe, base + at + 16 + 8 * j)
            yield name, target

    found = {}
    for kind, to_ids in entries(0):
        for ident, to_langs in entries(to_ids & 0x7FFFFFFF):
            for _, to_data in entries(to_langs & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", pe, base + to_data)
                found[(kind, ident)] = pe[rva - delta : rva - delta + size]
    return found


def main():
    pe = open(sys.argv[1], "rb").read()
    manifest = resources(pe).get((RT_MANIFEST, 1))
    if manifest is None:
        raise SystemExit(f"{sys.argv[1]}: no manifest (resource type 24, id 1)")
    root = ET.fromstring(manifest)
    ns = {
        "v1": "urn:schemas-microsoft-com:asm.v1",
        "v3": "urn:schemas-microsoft-com:asm.v3",
        "compat": "urn:schemas-microsoft-com:compatibility.v1",
        "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
        "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
    }
    faults = []

    def expect(what, got, want):
        if got != want:
            faults.append(f"{what}: {got!r}, expected {want!r}")

    controls = [
        a.attrib
        for a in root.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)
        if a.get("name") == "Microsoft.Windows.Common-Controls"
    ]
    expect("common controls", [(c.get("version"), c.get("publicKeyToken")) for c in controls],
           [("6.0.0.0", "6595b64144ccf1df")])
    level = root.find(".//v3:requestedExecutionLevel", ns)
    expect("execution level", level is not None and (level.get("level"), level.get("uiAccess")),
           ("asInvoker", "false"))
    systems = {s.get("Id") for s in root.findall("compat:compatibility/compat:application/compat:supportedOS", ns)}
    expect("supported systems", systems, {
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
    })
    settings = root.find("v3:application/v3:windowsSettings", ns)
    aware = settings.find("ws2005:dpiAware", ns) if settings is not None else None
    awareness = settings.find("ws2016:dpiAwareness", ns) if settings is not None else None
    expect("dpiAware (before Windows 10 1607)", aware is not None and aware.text.strip().lower(), "true")
    expect("dpiAwareness", awareness is not None and [p.strip().lower() for p in awareness.text.split(",")],
           ["permonitorv2", "system"])
    if faults:
        raise SystemExit("\n".join(faults))
    print(f"the manifest ({len(manifest)} bytes) is as it should be")


if __name__ == "__main__":
    main()
