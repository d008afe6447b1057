#!/usr/bin/env python3
"""Zephra.exe as linked: only the system's own DLLs imported, ASLR (high entropy) and DEP on,
and the stack protector's failure handler built in, so that its canaries are checked.

    exe_hardening.py OBJDUMP EXE
"""

import re
import subprocess
import sys

# What a Windows installation brings; nothing of the compiler's runtime may be asked for.
SYSTEM_DLLS = {"advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll",
               "msvcrt.dll", "shell32.dll", "user32.dll", "wininet.dll", "winmm.dll", "ole32.dll"}
CHARACTERISTICS = ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT")
# libssp's report when a canary was overwritten: in the exe only when its handler is linked in.
SSP_REPORT = b"*** stack smashing detected ***"


def main():
    objdump, exe = sys.argv[1:3]
    headers = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
    checks = []
    dlls = re.findall(r"DLL Name: (\S+)", headers)
    foreign = sorted(d for d in dlls if d.lower() not in SYSTEM_DLLS)
    checks.append((f"imports only system DLLs ({', '.join(dlls)})", bool(dlls) and not foreign,
                   f"also {foreign}"))
    flags = headers.partition("DllCharacteristics")[2].partition("SizeOfStackReserve")[0]
    missing = [c for c in CHARACTERISTICS if c not in flags]
    checks.append(("ASLR with high entropy and DEP", not missing, f"missing {missing}"))
    checks.append(("the stack protector's handler is linked in", SSP_REPORT in open(exe, "rb").read(),
                   "built without -fstack-protector-strong, or without its runtime"))
    failed = 0
    for what, ok, why in checks:
        print(f"{'ok  ' if ok else 'FAIL'} {what}" + ("" if ok else f": {why}"))
        failed += not ok
    print(f"{len(checks) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
