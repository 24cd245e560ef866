#!/usr/bin/env python3
# libvordant from Python through ctypes: lists a set file, then updates a copy of it.
"""Lists the entries of a Tabulon set file and puts the carried manager for a release into a
copy of it, through libvordant's C interface (include/vordant.h).

Usage: vordant_ctypes.py SETFILE COPY [RELEASE]   (RELEASE 2.0, 2.01 or 2.2; 2.01 by default)
The library is found as VORDANT_LIBRARY names it, else as the system finds libvordant.
"""
import ctypes
import ctypes.util
import os
import sys

OK, UNCHANGED = 0, 1
RELEASES = {"2.0": 0, "2.01": 1, "2.2": 2}


class Entry(ctypes.Structure):
    _fields_ = [
        ("index", ctypes.c_int32),
        ("short_name", ctypes.c_char * 9),
        ("drvsize", ctypes.c_uint16),
        ("body_length", ctypes.c_uint16),
        ("drvaddr", ctypes.c_int32),
        ("date", ctypes.c_uint16),
        ("time", ctypes.c_uint16),
        ("class_name", ctypes.c_char * 15),
        ("long_name", ctypes.c_char * 39),
        ("is_manager", ctypes.c_int),
        ("version", ctypes.c_uint16),
        ("reported", ctypes.c_int),
    ]


def load():
    name = os.environ.get("VORDANT_LIBRARY") or ctypes.util.find_library("vordant")
    if not name:
        sys.exit("libvordant not found: set VORDANT_LIBRARY to its path")
    lib = ctypes.CDLL(name)
    handle = ctypes.c_void_p
    lib.vordant_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(handle)]
    lib.vordant_close.argtypes = [handle]
    lib.vordant_close.restype = None
    lib.vordant_entry_count.argtypes = [handle]
    lib.vordant_get_entry.argtypes = [handle, ctypes.c_int, ctypes.POINTER(Entry)]
    lib.vordant_update.argtypes = [handle, ctypes.c_int]
    lib.vordant_error_line.argtypes = [handle]
    lib.vordant_error_line.restype = ctypes.c_char_p
    lib.vordant_version_string.restype = ctypes.c_char_p
    return lib


def opened(lib, path):
    h = ctypes.c_void_p()
    status = lib.vordant_open(os.fsencode(path), ctypes.byref(h))
    if status != OK:
        message = lib.vordant_error_line(h).decode(errors="replace")
        lib.vordant_close(h)
        sys.exit(message.rstrip("\n"))
    return h


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[-2])
    setfile, copy = argv[1], argv[2]
    release = RELEASES[argv[3] if len(argv) == 4 else "2.01"]
    lib = load()
    h = opened(lib, setfile)
    e = Entry()
    for i in range(lib.vordant_entry_count(h)):
        lib.vordant_get_entry(h, i, ctypes.byref(e))
        manager = " manager %x.%02x" % (e.version >> 8, e.version & 0xFF) if e.is_manager else ""
        print("%3d %-8s %5d bytes%s" % (e.index, e.short_name.decode("latin-1"), e.drvsize, manager))
    lib.vordant_close(h)

    with open(setfile, "rb") as source, open(copy, "wb") as target:
        target.write(source.read())
    h = opened(lib, copy)
    status = lib.vordant_update(h, release)
    print(lib.vordant_error_line(h).decode(errors="replace"), end="", file=sys.stderr)
    lib.vordant_close(h)
    print("%s: %s" % (copy, {OK: "updated", UNCHANGED: "unchanged"}.get(status, "not updated")))
    return 0 if status in (OK, UNCHANGED) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
