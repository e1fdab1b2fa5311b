#!/usr/bin/env python3
"""Checks the built Corvel.dll as a file: PE32 i386 DLL, export names and ordinals,
system-only imports, the DESCRIPTION resource and the opening of the read-only data."""
import sys

import pefile

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll", "gdi32.dll", "advapi32.dll",
               "ntdll.dll", "shell32.dll", "comctl32.dll", "ole32.dll", "oleaut32.dll"}
DESCRIPTION = "||DOS PCB 3 files (*.PCB)|||"
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


try:
    pe = pefile.PE(sys.argv[1])
except (OSError, pefile.PEFormatError) as e:
    sys.exit("FAIL: %s is no PE file: %s" % (sys.argv[1], e))
for w in pe.get_warnings():
    failures.append("pefile: " + w)

check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"], "machine is i386")
check(pe.is_dll(), "image is a DLL")
check(pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE, "optional header is PE32")

# Exports: names and ordinals.
exp = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
check(exp is not None and exp.name == b"Corvel.dll", "export directory names Corvel.dll")
exports = {s.name.decode(): s.ordinal for s in (exp.symbols if exp else []) if s.name}
check(exports == {"GetGlobalBuffer": 1, "RecognisedPCBFile": 2, "ImportFileIntoPcb": 3,
                  "GetPcbImporterDescription": 4}, "exports are %r" % exports)

# Imports: system DLLs only.
imported = [d.dll.decode() for d in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
others = [d for d in imported if d.lower() not in SYSTEM_DLLS]
check(imported and not others, "imports only system DLLs, also %r" % others)
# GradientFill is looked up at run time, so the DLL loads where msimg32 is missing.
check("msimg32.dll" not in [d.lower() for d in imported], "msimg32.dll is not imported")

# Resource: RCDATA named DESCRIPTION, UTF-16LE text and two zero characters.
found = None
resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
for rtype in resources.entries if resources else []:
    if rtype.id != pefile.RESOURCE_TYPE["RT_RCDATA"]:
        continue
    for res in rtype.directory.entries:
        if res.name is None or str(res.name) != "DESCRIPTION":
            continue
        for lang in res.directory.entries:
            d = lang.data.struct
            found = pe.get_data(d.OffsetToData, d.Size)
check(found == (DESCRIPTION + "\0\0").encode("utf-16le"), "DESCRIPTION resource is %r" % found)
check(found is not None and len(found) == 60, "DESCRIPTION resource is 60 bytes")

# The 8-bit description opens the read-only data section.
rdata = [s for s in pe.sections if s.Name.rstrip(b"\0") == b".rdata"]
check(rdata and rdata[0].get_data()[:29] == DESCRIPTION.encode() + b"\0",
      "read-only data opens with the description")

for f in failures:
    print("FAIL:", f)
if not failures:
    print("Corvel.dll: PE32 i386 DLL, exports, imports, description: ok")
sys.exit(1 if failures else 0)
