#!/usr/bin/env python3
"""Checks the built Corvel.dll as a file: PE32 i386 DLL, export names and ordinals,
system-only imports, the DESCRIPTION resource and the opening of the read-only data."""
import struct
import sys

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll", "gdi32.dll", "comdlg32.dll", "advapi32.dll",
               "ntdll.dll", "shell32.dll", "comctl32.dll", "ole32.dll", "oleaut32.dll"}
DESCRIPTION = "||DOS PCB 3 files (*.PCB)|||"
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
check(data[pe:pe + 4] == b"PE\0\0", "PE signature")
machine, nsections, _, _, _, optsize, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
check(machine == 0x14C, "machine is i386")
check(characteristics & 0x2000, "image is a DLL")
opt = pe + 24
check(struct.unpack_from("<H", data, opt)[0] == 0x10B, "optional header is PE32")
ndirs = struct.unpack_from("<I", data, opt + 92)[0]
dirs = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(ndirs)]
sections = []
for i in range(nsections):
    s = opt + optsize + 40 * i
    name = data[s:s + 8].rstrip(b"\0").decode()
    vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
    sections.append((name, va, max(vsize, rawsize), rawptr))


def off(rva):
    for _, va, size, raw in sections:
        if va <= rva < va + size:
            return raw + rva - va
    raise ValueError(hex(rva))


def cstr(rva):
    o = off(rva)
    return data[o:data.index(b"\0", o)].decode()


# Exports: names and ordinals.
erva = dirs[0][0]
e = off(erva)
dllname, base, nfuncs, nnames, funcs, names, ords = struct.unpack_from("<IIIIIII", data, e + 12)
check(cstr(dllname) == "Corvel.dll", "export directory names Corvel.dll")
exports = {}
for i in range(nnames):
    nrva = struct.unpack_from("<I", data, off(names) + 4 * i)[0]
    ordinal = struct.unpack_from("<H", data, off(ords) + 2 * i)[0] + base
    exports[cstr(nrva)] = ordinal
check(exports == {"GetGlobalBuffer": 1, "RecognisedPCBFile": 2, "ImportFileIntoPcb": 3,
                  "GetPcbImporterDescription": 4}, "exports are %r" % exports)

# Imports: system DLLs only.
irva = dirs[1][0]
i = off(irva)
imported = []
while True:
    desc = struct.unpack_from("<IIIII", data, i)
    if desc == (0, 0, 0, 0, 0):
        break
    imported.append(cstr(desc[3]))
    i += 20
others = [d for d in imported if d.lower() not in SYSTEM_DLLS]
check(not others, "imports only system DLLs, also %r" % others)
# GradientFill is looked up at run time, so the DLL loads where msimg32 is missing.
check("msimg32.dll" not in [d.lower() for d in imported], "msimg32.dll is not imported")

# Resource: RCDATA (type 10) named DESCRIPTION, UTF-16LE text and two zero characters.
rsrc_rva = dirs[2][0]
r = off(rsrc_rva)


def entries(d):
    named, ids = struct.unpack_from("<HH", data, d + 12)
    for k in range(named + ids):
        name, target = struct.unpack_from("<II", data, d + 16 + 8 * k)
        if name & 0x80000000:
            o = r + (name & 0x7FFFFFFF)
            n = struct.unpack_from("<H", data, o)[0]
            name = data[o + 2:o + 2 + 2 * n].decode("utf-16le")
        yield name, target


found = None
for tname, tdir in entries(r):
    if tname != 10:
        continue
    for rname, rdir in entries(r + (tdir & 0x7FFFFFFF)):
        if rname != "DESCRIPTION":
            continue
        for _, leaf in entries(r + (rdir & 0x7FFFFFFF)):
            drva, dsize = struct.unpack_from("<II", data, r + leaf)
            found = data[off(drva):off(drva) + dsize]
check(found == (DESCRIPTION + "\0\0").encode("utf-16le"), "DESCRIPTION resource is %r" % found)
check(found is not None and len(found) == 60, "DESCRIPTION resource is 60 bytes")

# The 8-bit description opens the read-only data section.
rdata = [s for s in sections if s[0] == ".rdata"]
check(rdata and data[rdata[0][3]:rdata[0][3] + 29] == DESCRIPTION.encode() + b"\0",
      "read-only data opens with the description")

for f in failures:
    print("FAIL:", f)
if not failures:
    print("Corvel.dll: PE32 i386 DLL, exports, imports, description: ok")
sys.exit(1 if failures else 0)
