#!/usr/bin/env python3
"""Compiles the generated ordola.rc with MinGW-w64's windres and checks every field of the version
record in the binary result, the way Windows reads it: the .res file is parsed here rather than
turned back into rc text, so a field that only looks right in the source still fails.

Usage: check_version_record.py WINDRES PREPROCESSOR ORDOLA_RC VERSION
"""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

RT_VERSION = 16
VS_VERSION_INFO = 1
GERMAN_GERMANY = 0x0407
UNICODE_CODE_PAGE = 1200
FIXED_SIGNATURE = 0xFEEF04BD
VOS_NT_WINDOWS32 = 0x00040004
VFT_APP = 0x1


def align4(offset):
    return (offset + 3) & ~3


def read_id(data, offset):
    """A resource type or name in a .res header: 0xFFFF and a number, or a NUL-ended UTF-16 text."""
    (first,) = struct.unpack_from("<H", data, offset)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def resources(data):
    """(type, name, language, payload) of each resource in a .res file."""
    offset = 0
    while offset < len(data):
        data_size, header_size = struct.unpack_from("<II", data, offset)
        kind, after = read_id(data, offset + 8)
        name, after = read_id(data, after)
        after = align4(after)
        _data_version, _flags, language = struct.unpack_from("<IHH", data, after)
        payload = data[offset + header_size : offset + header_size + data_size]
        yield kind, name, language, payload
        offset = align4(offset + header_size + data_size)


def node(data, offset):
    """One VS_VERSIONINFO node: (key, value bytes, is_text, children), children as nodes."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[offset + 6 : key_end].decode("utf-16-le")
    value_start = align4(key_end + 2)
    value_size = value_length * 2 if is_text else value_length
    value = data[value_start : value_start + value_size]
    children = []
    child = align4(value_start + value_size)
    while child < end:
        children.append(node(data, child))
        child = align4(child + struct.unpack_from("<H", data, child)[0])
    return key, value, bool(is_text), children


def text(value):
    return value.decode("utf-16-le").split("\0", 1)[0]


def check(payload, language, version):
    """The list of faults in one version record; empty when every field is right."""
    faults = []

    def expect(what, got, wanted):
        if got != wanted:
            faults.append(f"{what}: {got!r}, erwartet {wanted!r}")

    expect("Sprache der Ressource", hex(language), hex(GERMAN_GERMANY))
    key, fixed, _, children = node(payload, 0)
    expect("Schluessel", key, "VS_VERSION_INFO")
    (signature, _, file_ms, file_ls, product_ms, product_ls, _, _, file_os, file_type) = struct.unpack_from(
        "<10I", fixed
    )
    major, minor, patch = (int(part) for part in version.split("."))
    numeric = ((major << 16) | minor, patch << 16)
    expect("Signatur", hex(signature), hex(FIXED_SIGNATURE))
    expect("FILEVERSION", (file_ms, file_ls), numeric)
    expect("PRODUCTVERSION", (product_ms, product_ls), numeric)
    expect("FILEOS", hex(file_os), hex(VOS_NT_WINDOWS32))
    expect("FILETYPE", file_type, VFT_APP)

    blocks = {child[0]: child for child in children}
    expect("Bloecke", sorted(blocks), ["StringFileInfo", "VarFileInfo"])
    tables = blocks.get("StringFileInfo", ("", b"", True, []))[3]
    expect("Sprachtabellen", [table[0] for table in tables], ["040704B0"])
    strings = {entry[0]: text(entry[1]) for table in tables for entry in table[3]}
    wanted_strings = {
        "CompanyName": "BrunnWald",
        "FileDescription": "Ordola",
        "FileVersion": version,
        "InternalName": "ordola",
        "OriginalFilename": "ordola.exe",
        "ProductName": "Ordola",
        "ProductVersion": version,
    }
    for name in sorted(wanted_strings.keys() | strings.keys()):
        expect(name, strings.get(name), wanted_strings.get(name))
    variables = blocks.get("VarFileInfo", ("", b"", True, []))[3]
    translations = {var[0]: list(struct.iter_unpack("<HH", var[1])) for var in variables}
    expect("Translation", translations, {"Translation": [(GERMAN_GERMANY, UNICODE_CODE_PAGE)]})
    return faults


def main():
    windres, preprocessor, rc_file, version = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as work:
        res_file = Path(work) / "ordola.res"
        # windres looks for a MinGW gcc as its preprocessor; the file needs no Windows headers, so
        # the host's compiler serves, with the arguments windres would give its own.
        command = (
            [windres, f"--preprocessor={preprocessor}"]
            + [f"--preprocessor-arg={arg}" for arg in ("-E", "-xc", "-DRC_INVOKED")]
            + ["-i", rc_file, "-O", "res", "-o", str(res_file)]
        )
        try:
            subprocess.run(command, check=True)
        except FileNotFoundError:
            print(f"FEHLER: {windres} fehlt (scripts/install-deps)", file=sys.stderr)
            return 1
        data = res_file.read_bytes()
    records = [(name, language, payload) for kind, name, language, payload in resources(data) if kind == RT_VERSION]
    if len(records) != 1:
        print(f"FEHLER: {len(records)} Versionsressourcen, erwartet genau eine", file=sys.stderr)
        return 1
    name, language, payload = records[0]
    faults = check(payload, language, version)
    if name != VS_VERSION_INFO:
        faults.append(f"Name der Ressource: {name!r}, erwartet {VS_VERSION_INFO}")
    for fault in faults:
        print("FEHLER:", fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
