"""A reader of 32-bit PE files: what the package test checks of a shipped binary.

It reads the headers, the section names (long names through the COFF string
table), the export and import directories and the version resource, and
refuses a file that is not a well-formed PE32 image.
"""

from __future__ import annotations

import struct
from dataclasses import dataclass, field

MACHINE_I386 = 0x14C
MAGIC_PE32 = 0x10B
FILE_DLL = 0x2000
DIRECTORY_EXPORT, DIRECTORY_IMPORT, DIRECTORY_RESOURCE, DIRECTORY_DEBUG = 0, 1, 2, 6
DIRECTORY_DELAY_IMPORT = 13
RESOURCE_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class PeError(Exception):
    """The file is not a PE32 image this reader can take apart."""


@dataclass
class Version:
    """The version resource: the fixed part and the strings of every table."""

    file_version: tuple
    product_version: tuple
    file_type: int
    strings: dict = field(default_factory=dict)


@dataclass
class Pe:
    """The facts of one PE file."""

    machine: int
    magic: int
    characteristics: int
    symbol_count: int
    sections: list
    debug_directory_size: int
    export_ordinals: list
    export_names: list
    imports: list
    version: Version | None

    @property
    def is_dll(self):
        return bool(self.characteristics & FILE_DLL)


class _Image:
    def __init__(self, data):
        self.data = data
        self.sections = []

    def unpack(self, fmt, offset):
        size = struct.calcsize(fmt)
        if offset < 0 or offset + size > len(self.data):
            raise PeError(f"read of {size} bytes at {offset:#x} is past the end of the file")
        return struct.unpack_from(fmt, self.data, offset)

    def offset(self, rva):
        for _, address, virtual_size, raw_offset, raw_size in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                if rva - address >= raw_size:
                    raise PeError(f"address {rva:#x} lies in no file bytes")
                return raw_offset + rva - address
        raise PeError(f"address {rva:#x} lies in no section")

    def text(self, rva):
        start = self.offset(rva)
        end = self.data.find(b"\0", start)
        if end < 0:
            raise PeError(f"text at {rva:#x} is not terminated")
        return self.data[start:end].decode("ascii", "replace")


def read(path):
    """Reads the PE file at PATH; raises PeError when it is not one."""
    with open(path, "rb") as f:
        image = _Image(f.read())
    if image.data[:2] != b"MZ":
        raise PeError("no MZ header")
    (pe_offset,) = image.unpack("<I", 0x3C)
    if image.data[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise PeError("no PE signature")
    coff = pe_offset + 4
    machine, section_count, _, symbol_table, symbol_count, optional_size, characteristics = image.unpack(
        "<HHIIIHH", coff)
    optional = coff + 20
    (magic,) = image.unpack("<H", optional)
    if magic != MAGIC_PE32:
        raise PeError(f"optional header magic {magic:#x}, not PE32")
    (directory_count,) = image.unpack("<I", optional + 92)
    directories = [image.unpack("<II", optional + 96 + 8 * i) for i in range(min(directory_count, 16))]
    directories += [(0, 0)] * (16 - len(directories))

    strings_at = symbol_table + 18 * symbol_count if symbol_table else None
    names = []
    for i in range(section_count):
        at = optional + optional_size + 40 * i
        raw_name, virtual_size, address, raw_size, raw_offset = image.unpack("<8sIIII", at)
        name = raw_name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and name[1:].isdigit() and strings_at is not None:
            start = strings_at + int(name[1:])
            name = image.data[start:image.data.find(b"\0", start)].decode("ascii", "replace")
        names.append(name)
        image.sections.append((name, address, virtual_size, raw_offset, raw_size))

    ordinals, export_names = _exports(image, *directories[DIRECTORY_EXPORT])
    imports = _imports(image, directories[DIRECTORY_IMPORT][0], 20, 12)
    imports += _imports(image, directories[DIRECTORY_DELAY_IMPORT][0], 32, 4)
    return Pe(machine=machine, magic=magic, characteristics=characteristics, symbol_count=symbol_count,
              sections=names, debug_directory_size=directories[DIRECTORY_DEBUG][1],
              export_ordinals=ordinals, export_names=export_names, imports=imports,
              version=_version(image, directories[DIRECTORY_RESOURCE][0]))


def _exports(image, rva, size):
    if not rva or not size:
        return [], []
    at = image.offset(rva)
    base, function_count, name_count, functions, names = image.unpack("<16xIIIII", at)
    # A zero entry is a gap between ordinals, not an export.
    ordinals = [base + i for i in range(function_count)
                if image.unpack("<I", image.offset(functions) + 4 * i)[0] != 0]
    export_names = [image.text(image.unpack("<I", image.offset(names) + 4 * i)[0]) for i in range(name_count)]
    return ordinals, export_names


def _imports(image, rva, descriptor_size, name_at):
    """DLL names of an import directory (ordinary or delayed) of DESCRIPTOR_SIZE entries."""
    dlls = []
    if not rva:
        return dlls
    at = image.offset(rva)
    while True:
        descriptor = image.data[at:at + descriptor_size]
        if len(descriptor) < descriptor_size:
            raise PeError("import directory runs past the end of the file")
        if descriptor == bytes(descriptor_size):
            return dlls
        (name,) = struct.unpack_from("<I", descriptor, name_at)
        dlls.append(image.text(name))
        at += descriptor_size


def _resource_entries(image, root, directory):
    """(id or None for a named entry, offset of the entry's target) of one resource directory."""
    named, ids = image.unpack("<12xHH", root + directory)
    entries = []
    for i in range(named + ids):
        key, target = image.unpack("<II", root + directory + 16 + 8 * i)
        entries.append((None if key & 0x80000000 else key, target))
    return entries


def _version(image, rva):
    if not rva:
        return None
    root = image.offset(rva)
    for type_id, target in _resource_entries(image, root, 0):
        if type_id != RESOURCE_VERSION or not target & 0x80000000:
            continue
        # Type, then name, then language: the first version resource found.
        for _, name_target in _resource_entries(image, root, target & 0x7FFFFFFF):
            for _, language_target in _resource_entries(image, root, name_target & 0x7FFFFFFF):
                if language_target & 0x80000000:
                    raise PeError("version resource: a directory where its data should be")
                data_rva, size = image.unpack("<II", root + language_target)
                start = image.offset(data_rva)
                return _version_info(image.data[start:start + size])
    return None


def _block(data, at):
    """One block of a version resource: (key, value bytes, value is text, children, end)."""
    if at + 6 > len(data):
        raise PeError("version resource: a block past its end")
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    if length < 6 or end > len(data):
        raise PeError("version resource: a block of a bad length")
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise PeError("version resource: a key without its end")
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_size]
    children = []
    child = (value_at + value_size + 3) & ~3
    while child < end:
        children.append(_block(data, child))
        child = (children[-1][4] + 3) & ~3
    return key, value, kind == 1, children, end


def _version_info(data):
    key, value, _, children, _ = _block(data, 0)
    if key != "VS_VERSION_INFO" or len(value) < 52:
        raise PeError("version resource: no VS_VERSION_INFO with its fixed part")
    signature, _, file_ms, file_ls, product_ms, product_ls, _, _, _, file_type = struct.unpack_from(
        "<10I", value)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise PeError(f"version resource: fixed part signature {signature:#x}")

    def parts(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    version = Version(parts(file_ms, file_ls), parts(product_ms, product_ls), file_type)
    for child_key, _, _, tables, _ in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, _, entries, _ in tables:
            for name, text, _, _, _ in entries:
                version.strings[name] = text.decode("utf-16-le").rstrip("\0")
    return version
