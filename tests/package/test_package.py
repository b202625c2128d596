"""The release package as an integrator gets it.

The folder and its zip hold the shipped files and their sums; the binaries are
stripped PE32 i386 files with the project's version resource and only
Windows' own DLLs as imports; the plug-in exports exactly its four entry
points by ordinal; and the packaged glavro.exe, unpacked outside the build
tree, loads and registers the packaged plug-in and imports a shipped sample
price file into a shop made from the shipped CSV files. The format text names
every header key and item field the plug-in's reader knows. The checks are
also shown to refuse binaries that must not ship.

Run by ctest after scripts/package.sh:
  test_package.py --package DIR --version X.Y.Z --source SRC --test-build BIN
"""

import argparse
import csv
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe  # noqa: E402

BINARIES = ("VelmoranCenniki.dll", "GLAVRO.dll", "glavro.exe")
PLUGIN = "VelmoranCenniki.dll"
# The host calls these entry points by number; nothing else may be exported.
PLUGIN_ORDINALS = [30001, 30008, 30009, 30010]
# Windows' own DLLs; a compiler runtime or the host's module is not among them.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
               "ole32.dll", "oleaut32.dll", "msvcrt.dll", "ntdll.dll", "ws2_32.dll", "version.dll"}
VERSION_FILE_TYPE = {".dll": 2, ".exe": 1}  # VFT_DLL, VFT_APP
TEXTS = ("README.txt", "FORMAT.txt")
READER = os.path.join("sdk", "price_file.h")  # the rules the plug-in's reader takes

ARGS = None


def shipped_problems(path, version):
    """What keeps the binary at PATH from shipping as VERSION (nothing: an empty list)."""
    name = os.path.basename(path)
    extension = os.path.splitext(name)[1].lower()
    image = pe.read(path)
    problems = []
    if image.machine != pe.MACHINE_I386:
        problems.append(f"machine {image.machine:#x}, not i386")
    if image.is_dll != (extension == ".dll"):
        problems.append(f"DLL flag {image.is_dll} for a {extension} file")
    debug = [s for s in image.sections if s.startswith((".debug", ".zdebug", ".stab"))]
    if debug:
        problems.append(f"debug sections {debug}")
    if image.symbol_count:
        problems.append(f"a symbol table of {image.symbol_count} symbols")
    if image.debug_directory_size:
        problems.append("a debug directory")
    foreign = [dll for dll in image.imports if dll.lower() not in SYSTEM_DLLS]
    if foreign:
        problems.append(f"imports of DLLs that are not Windows' own: {foreign}")

    v = image.version
    if v is None:
        return problems + ["no version resource"]
    numbers = tuple(int(n) for n in version.split(".")) + (0,)
    if v.file_version != numbers or v.product_version != numbers:
        problems.append(f"fixed versions {v.file_version}, {v.product_version}, not {numbers}")
    if v.file_type != VERSION_FILE_TYPE.get(extension):
        problems.append(f"file type {v.file_type} in the version resource")
    expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "Velmoran",
                "OriginalFilename": name}
    for key, text in expected.items():
        if v.strings.get(key) != text:
            problems.append(f"{key} {v.strings.get(key)!r}, not {text!r}")
    if not v.strings.get("FileDescription"):
        problems.append("no FileDescription")
    return problems


def plugin_problems(path):
    """What keeps the DLL at PATH from being the plug-in the host can load by ordinal."""
    image = pe.read(path)
    problems = []
    if sorted(image.export_ordinals) != PLUGIN_ORDINALS:
        problems.append(f"exported ordinals {sorted(image.export_ordinals)[:8]}, not {PLUGIN_ORDINALS}")
    if image.export_names:
        problems.append(f"exports by name {image.export_names}")
    return problems


def demo(*parts):
    return os.path.join(ARGS.source, "demo", *parts)


def reader_names():
    """The header keys and item field names in the tables the plug-in's reader takes."""
    source = read_bytes(os.path.join(ARGS.source, READER)).decode("utf-8")
    keys = re.findall(r'\{"(\w+)", HeaderKind::', source)
    fields = re.findall(r'\{"([^"]+)", \d+, (?:true|false)\}', source)
    return keys, fields


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder).replace(os.sep, "/")
                  for d, _, names in os.walk(folder) for f in names)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class PackageContentsTest(unittest.TestCase):
    def setUp(self):
        self.folder = ARGS.package
        self.name = os.path.basename(self.folder.rstrip("/"))
        self.shipped_as_they_are = {
            "shop": sorted(f for f in os.listdir(demo("shop")) if f.endswith(".csv")),
            "samples": sorted(f for f in os.listdir(demo("prices")) if f.endswith(".txt")),
        }

    def test_folder_holds_the_shipped_files(self):
        copied = [f"{d}/{f}" for d, names in self.shipped_as_they_are.items() for f in names]
        expected = sorted(list(BINARIES) + list(TEXTS) + ["SHA256SUMS"] + copied)
        self.assertEqual(files_under(self.folder), expected)
        self.assertTrue(self.shipped_as_they_are["samples"], "no demo price files to ship")
        source = {"shop": "shop", "samples": "prices"}
        for d, names in self.shipped_as_they_are.items():
            for f in names:
                with self.subTest(copied=f"{d}/{f}"):
                    self.assertEqual(read_bytes(os.path.join(self.folder, d, f)), read_bytes(demo(source[d], f)))

    def test_zip_holds_the_folder_under_its_name(self):
        with zipfile.ZipFile(self.folder.rstrip("/") + ".zip") as z:
            members = sorted(m for m in z.namelist() if not m.endswith("/"))
            self.assertEqual(members, [f"{self.name}/{f}" for f in files_under(self.folder)])
            for m in members:
                with self.subTest(member=m):
                    self.assertEqual(z.read(m), read_bytes(os.path.join(self.folder, m.split("/", 1)[1])))

    def test_sums_cover_every_other_file(self):
        sums = {}
        for line in read_bytes(os.path.join(self.folder, "SHA256SUMS")).decode("ascii").splitlines():
            digest, path = line.split("  ", 1)
            self.assertNotIn(path, sums, "a file listed twice")
            sums[path] = digest
        self.assertEqual(sorted(sums), [f for f in files_under(self.folder) if f != "SHA256SUMS"])
        for path, digest in sums.items():
            with self.subTest(file=path):
                self.assertEqual(hashlib.sha256(read_bytes(os.path.join(self.folder, path))).hexdigest(), digest)

    def test_texts_name_this_version_with_windows_line_ends(self):
        for name in TEXTS:
            with self.subTest(text=name):
                text = read_bytes(os.path.join(self.folder, name))
                self.assertIn(f"Velmoran {ARGS.version}".encode(), text)
                self.assertNotIn(b"@", text, "a template field left unfilled")
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
        self.assertEqual(self.name, f"velmoran-{ARGS.version}")

    def test_format_names_every_key_and_field_the_reader_knows(self):
        keys, fields = reader_names()
        self.assertIn("TypDok", keys)
        self.assertIn("CenaSp{b", fields)
        text = read_bytes(os.path.join(self.folder, "FORMAT.txt")).decode("utf-8")
        header, items = text.split("\r\nHeader lines\r\n", 1)[1].split("\r\nItem lines\r\n", 1)
        for name in keys:
            with self.subTest(key=name):
                self.assertRegex(header, rf"\b{re.escape(name)}\b")
        for name in fields:
            with self.subTest(field=name):
                self.assertRegex(items, rf"(?m)^\s+{re.escape(name)}\.\.\.}}")
        readme = read_bytes(os.path.join(self.folder, "README.txt")).decode("utf-8")
        self.assertIn("FORMAT.txt", readme)


class ShippedBinariesTest(unittest.TestCase):
    def test_each_binary_ships(self):
        for name in BINARIES:
            with self.subTest(binary=name):
                self.assertEqual(shipped_problems(os.path.join(ARGS.package, name), ARGS.version), [])

    def test_plugin_exports_its_entry_points_by_ordinal_only(self):
        self.assertEqual(plugin_problems(os.path.join(ARGS.package, PLUGIN)), [])


class ChecksRefuseTest(unittest.TestCase):
    """Binaries that must not ship are refused, each for its own reason."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="velmoran-package-")
        self.addCleanup(shutil.rmtree, self.scratch)

    def patched_plugin(self, old, new):
        """A copy of the packaged plug-in with the bytes OLD replaced by NEW."""
        data = read_bytes(os.path.join(ARGS.package, PLUGIN))
        self.assertIn(old, data)
        path = os.path.join(self.scratch, PLUGIN)
        with open(path, "wb") as f:
            f.write(data.replace(old, new))
        return path

    def test_refused(self):
        packaged = os.path.join(ARGS.package, PLUGIN)
        cases = [
            # (what, file, check, expected in one of the problems)
            ("the test build's plug-in", os.path.join(ARGS.test_build, PLUGIN),
             lambda p: shipped_problems(p, ARGS.version), "debug sections"),
            ("the test build's plug-in", os.path.join(ARGS.test_build, PLUGIN),
             lambda p: shipped_problems(p, ARGS.version), "symbol table"),
            ("another version", packaged, lambda p: shipped_problems(p, "9.8.7"), "FileVersion '"),
            ("a program's name for a DLL", os.path.join(ARGS.package, "glavro.exe"),
             lambda p: shipped_problems(self.renamed(p, "glavro.dll"), ARGS.version), "DLL flag"),
            ("the host module as the plug-in", os.path.join(ARGS.package, "GLAVRO.dll"),
             plugin_problems, "exported ordinals"),
            ("the host module as the plug-in", os.path.join(ARGS.package, "GLAVRO.dll"),
             plugin_problems, "exports by name ['GlavroControl']"),
            ("a compiler runtime import", self.patched_plugin(b"msvcrt.dll", b"libgcc.dll"),
             lambda p: shipped_problems(p, ARGS.version), "not Windows' own: ['libgcc.dll']"),
        ]
        for what, path, check, expected in cases:
            with self.subTest(what=what, expected=expected):
                problems = check(path)
                self.assertTrue(any(expected in p for p in problems), problems)

    def renamed(self, path, name):
        copy = os.path.join(self.scratch, name)
        shutil.copyfile(path, copy)
        return copy

    def test_a_file_that_is_no_pe_image(self):
        with self.assertRaises(pe.PeError):
            pe.read(os.path.join(ARGS.package, "README.txt"))


class RunFromPackageTest(unittest.TestCase):
    """The packaged host and plug-in, unpacked from the zip far from the build tree."""

    @classmethod
    def setUpClass(cls):
        cls.place = tempfile.mkdtemp(prefix="velmoran-installed-")
        with zipfile.ZipFile(ARGS.package.rstrip("/") + ".zip") as z:
            z.extractall(cls.place)
        cls.folder = os.path.join(cls.place, os.path.basename(ARGS.package.rstrip("/")))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.place)

    def glavro(self, *args):
        return subprocess.run(["wine", os.path.join(self.folder, "glavro.exe"), *args], cwd=self.place,
                              capture_output=True, timeout=120)

    def test_version(self):
        run = self.glavro("--version")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.decode().strip(), f"glavro.exe (Velmoran) {ARGS.version}")

    def test_menu_on_a_new_data_directory(self):
        data = os.path.join(self.place, "shop-data")
        made = self.glavro("--data", data, "init")
        self.assertEqual(made.returncode, 0, made.stderr.decode("utf-8", "replace"))
        run = self.glavro("--data", data, "menu")
        out = run.stdout.decode("utf-8")
        self.assertEqual(run.returncode, 0, out + run.stderr.decode("utf-8", "replace"))
        self.assertIn('[menu 31043] " Velmoran "', out)
        for item in ("1. ~1~ Konfiguracja", "2. ~2~ Import cen do magazynów", "3. ~3~ Import cenników specjalnych"):
            self.assertIn(item, out)
        self.assertIn("Zainstalowano wtyczkę do programu:", out)
        self.assertNotIn("STOP!!!", out)
        self.assertTrue(os.path.isfile(os.path.join(data, "transcript.txt")))

    def test_a_sample_price_change_imports(self):
        """The shipped price change, run with item 2 on a shop of the shipped CSV files."""
        data = os.path.join(self.place, "sample-shop")
        shop = os.path.join(self.folder, "shop")
        warehouses = [int(row["number"]) for row in read_csv(os.path.join(shop, "warehouses.csv"))]
        steps = [("init",), ("load-warehouses", os.path.join(shop, "warehouses.csv"))]
        steps += [("load-goods", str(w), os.path.join(shop, f"goods{w}.csv")) for w in warehouses]
        steps += [("load-codes", os.path.join(shop, "codes.csv")),
                  ("config", "set", "katalog=ceny", "magazyny=" + ",".join(map(str, warehouses)))]
        for step in steps:
            done = self.glavro("--data", data, *step)
            self.assertEqual(done.returncode, 0, (step, done.stderr.decode("utf-8", "replace")))
        sample = os.path.join(self.folder, "samples", "zmiana-grudzien.txt")
        items = price_change_items(read_bytes(sample))
        places = goods_places(shop, warehouses)
        expected = {min(places[code]): price for code, price in items if code in places}
        self.assertTrue(expected, "the sample names none of the shop's goods")
        inbox = os.path.join(data, "ceny")
        os.mkdir(inbox)
        shutil.copyfile(sample, os.path.join(inbox, "zmiana-grudzien.txt"))

        run = self.glavro("--data", data, "--unattended", "run", "2")
        self.assertEqual(run.returncode, 0, run.stdout.decode("utf-8", "replace"))
        self.assertEqual(os.listdir(inbox), [])
        self.assertEqual(read_bytes(os.path.join(data, "ceny_arch", "zmiana-grudzien.txt")), read_bytes(sample))
        journal = self.glavro("--data", data, "dump", "journal")
        changed = {(int(row["warehouse"]), int(row["goods"])): row for row in read_csv(text=journal.stdout)}
        self.assertEqual(sorted(changed), sorted(expected))
        for place, (kind, price) in expected.items():
            with self.subTest(goods=place):
                self.assertEqual(changed[place]["new " + kind], price)


def read_csv(path=None, text=None):
    data = read_bytes(path) if path else text
    return list(csv.DictReader(io.StringIO(data.decode("utf-8")), delimiter=";"))


def price_change_items(data):
    """(code, (net or gross, price)) of each item line of a price file, in order."""
    items = []
    for line in data.decode("cp1250").splitlines():
        if line.startswith("Linia:"):
            fields = dict(re.findall(r"(Kod\{|CenaSp\{[bn])([^}]*)\}", line))
            # The gross price wins when both are given.
            field = "CenaSp{b" if "CenaSp{b" in fields else "CenaSp{n"
            items.append((fields["Kod{"], ("gross" if field == "CenaSp{b" else "net", fields[field])))
    return items


def goods_places(shop, warehouses):
    """Every code of the shop's CSV files: the (warehouse, goods) pairs it names."""
    places = {}
    for w in warehouses:
        for number, row in enumerate(read_csv(os.path.join(shop, f"goods{w}.csv")), start=1):
            places.setdefault(row["code"], []).append((w, number))
    for row in read_csv(os.path.join(shop, "codes.csv")):
        places.setdefault(row["code"], []).append((int(row["warehouse"]), int(row["goods"])))
    return places


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--package", required=True, help="the package folder, dist/velmoran-VERSION")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--source", required=True, help="the source tree (for demo/shop)")
    parser.add_argument("--test-build", required=True, help="the test build's bin folder")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
