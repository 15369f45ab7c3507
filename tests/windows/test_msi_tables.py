#!/usr/bin/env python3
"""The installers' tables, as msiinfo reads them: test_msi_tables.py VERSION
MANUFACTURER EXE.

scripts/lib/tools make-msi makes the machine-wide and the per-user package of this
version. Both must remove an older version inside the install's transaction,
forbid advertising, validate every column, show Add/Remove Programs what an
administrator expects (the project's address as its link, and no link
without one), refuse a Windows older than the program's PE header names,
give the program the version of its own version resource and keep the same
cabinet times whatever the builder's zone. The per-user package must follow
the ICE rules for a per-user install, and write the user's PATH, never the system's."""
import pathlib
import struct
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent.parent / "scripts/lib"))
import msi_package  # noqa: E402
from facts import EPOCH  # noqa: E402
from quendal_tools import pe  # noqa: E402

VERSION, MANUFACTURER, EXE = sys.argv[1:4]
SCOPES = {"machine": False, "per-user": True}
# Component.Attributes: the KeyPath names a Registry row.
REGISTRY_KEY_PATH = 4
# Feature.Attributes.
DISALLOW_ADVERTISE = 8
# The summary's Word Count: compressed files, no elevation needed.
COMPRESSED, NO_ELEVATION = 2, 8
HKCU = "1"
# The project's address as a test gives it to make-msi.
HOME = "https://example.org/quendal"
# The program's minimum Windows, as its PE header names it, and what the
# package must ask for: (PE version, VersionNT, InstallerVersion).
MINIMUM_WINDOWS = [((5, 1), 501, 200), ((6, 0), 600, 400), ((10, 0), 1000, 500)]


def file_version(data):
    """The FILEVERSION of a program's VS_FIXEDFILEINFO, as four numbers: the
    fixed part follows the VS_VERSION_INFO key, at the next 32-bit boundary."""
    key = "VS_VERSION_INFO\0".encode("utf-16-le")
    if data.count(key) != 1:
        raise ValueError(f"{data.count(key)} version resources, not one")
    start = data.index(key) + len(key)
    start += -start % 4
    signature, _, high, low = struct.unpack_from("<4I", data, start)
    if signature != 0xFEEF04BD:
        raise ValueError(f"no VS_FIXEDFILEINFO after the VS_VERSION_INFO key: {signature:#x}")
    return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"


def dos_time(seconds):
    """A time as a cabinet stores it: (date, time) of its wall-clock reading in UTC."""
    t = time.gmtime(seconds)
    return ((t.tm_year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday,
            t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2)


def cabinet_times(cabinet):
    """{name: (date, time)} of each file of a cabinet (CFHEADER, then CFFILE entries)."""
    offset, = struct.unpack_from("<I", cabinet, 16)
    count, = struct.unpack_from("<H", cabinet, 28)
    times = {}
    for _ in range(count):
        _, _, _, date, clock, _ = struct.unpack_from("<IIHHHH", cabinet, offset)
        end = cabinet.index(b"\0", offset + 16)
        times[cabinet[offset + 16:end].decode()] = (date, clock)
        offset = end + 1
    return times


def sequence(msi, table="InstallExecuteSequence"):
    return {row[0]: int(row[2]) for row in msi_package.rows(msi, table) if row[2]}


def ancestors(msi, directory):
    parents = dict((row[0], row[1]) for row in msi_package.rows(msi, "Directory"))
    chain = []
    while directory:
        chain.append(directory)
        directory = parents[directory]
    return chain


WORK = tempfile.TemporaryDirectory(prefix="quendal-msi-tables-")
made = []


def make(version, per_user, exe=EXE, **options):
    made.append(None)
    return msi_package.make_msi(pathlib.Path(WORK.name, str(len(made))), version, MANUFACTURER,
                                exe, per_user, epoch=EPOCH, **options)


def setUpModule():
    unittest.addModuleCleanup(WORK.cleanup)
    global PACKAGES
    PACKAGES = {scope: make(VERSION, per_user, home=HOME) for scope, per_user in SCOPES.items()}


class Tables(unittest.TestCase):
    """What both installers must hold."""
    def test_older_version_is_removed_inside_the_transaction(self):
        # After InstallInitialize Windows Installer rolls the removal back
        # when the new install fails; before it, nothing is left.
        for scope, msi in PACKAGES.items():
            with self.subTest(scope):
                actions = sequence(msi)
                self.assertLess(actions["InstallInitialize"], actions["RemoveExistingProducts"])
                self.assertLess(actions["RemoveExistingProducts"], actions["ProcessComponents"])

    def test_no_feature_can_be_advertised(self):
        for scope, msi in PACKAGES.items():
            with self.subTest(scope):
                for feature in msi_package.records(msi, "Feature"):
                    self.assertTrue(int(feature["Attributes"]) & DISALLOW_ADVERTISE, feature)

    def test_validation_covers_every_column_and_the_data(self):
        for scope, msi in PACKAGES.items():
            with self.subTest(scope):
                rules = {(row["Table"], row["Column"]): row
                         for row in msi_package.records(msi, "_Validation")}
                for table in msi_package.tables(msi):
                    out = msi_package.msiinfo("export", msi, table).decode().splitlines()
                    names, types = out[0].split("\t"), out[1].split("\t")
                    data = [row.split("\t") for row in out[3:]]
                    for index, (column, kind) in enumerate(zip(names, types)):
                        rule = rules.get((table, column))
                        self.assertIsNotNone(rule, f"{table}.{column} has no _Validation row")
                        self.assertEqual("Y" if kind[0].isupper() else "N", rule["Nullable"],
                                         f"{table}.{column} is {kind}")
                        for value in (row[index] for row in data if row[index]):
                            where = f"{table}.{column}"
                            if rule["MinValue"]:
                                self.assertLessEqual(int(rule["MinValue"]), int(value), where)
                                self.assertLessEqual(int(value), int(rule["MaxValue"]), where)
                            if rule["Set"]:
                                self.assertIn(value, rule["Set"].split(";"), where)

    def test_add_remove_programs(self):
        for scope, msi in PACKAGES.items():
            with self.subTest(scope):
                properties = msi_package.properties(msi)
                self.assertEqual("1", properties.get("ARPNOMODIFY"))
                self.assertEqual(HOME, properties.get("ARPURLINFOABOUT"))
                self.assertNotIn("ARPPRODUCTICON", properties)
                self.assertEqual([], msi_package.rows(msi, "Icon"))
                # A type-51 action sets the property once costing has resolved
                # INSTALLDIR, and before the product is registered.
                [action] = [row for row in msi_package.records(msi, "CustomAction")
                            if row["Source"] == "ARPINSTALLLOCATION"]
                self.assertEqual(("51", "[INSTALLDIR]"), (action["Type"], action["Target"]))
                actions = sequence(msi)
                self.assertLess(actions["CostFinalize"], actions[action["Action"]])
                self.assertLess(actions[action["Action"]], actions["RegisterProduct"])

    def test_without_a_home_there_is_no_link(self):
        for scope, per_user in SCOPES.items():
            with self.subTest(scope):
                properties = msi_package.properties(make(VERSION, per_user))
                self.assertEqual("1", properties.get("ARPNOMODIFY"))
                self.assertNotIn("ARPURLINFOABOUT", properties)

    def test_the_oldest_windows_is_the_programs(self):
        data = pathlib.Path(EXE).read_bytes()
        offset = pe.os_version_offset(data)
        for pe_version, version_nt, installer_version in MINIMUM_WINDOWS:
            with self.subTest(pe_version):
                exe = pathlib.Path(WORK.name, f"quendal-{pe_version[0]}.{pe_version[1]}.exe")
                exe.write_bytes(data[:offset] + struct.pack("<HH", *pe_version) + data[offset + 4:])
                msi = make(VERSION, False, exe)
                conditions = [condition for condition, _ in msi_package.rows(msi, "LaunchCondition")
                              if "VersionNT" in condition]
                self.assertEqual([f"VersionNT >= {version_nt}"], conditions)
                self.assertEqual(str(installer_version),
                                 msi_package.summary(msi)["Version"].split()[0])

    def test_the_program_is_a_versioned_file(self):
        # Windows Installer compares File.Version with the version resource of
        # a quendal.exe already installed: it must be the program's own.
        own = file_version(pathlib.Path(EXE).read_bytes())
        for scope, msi in PACKAGES.items():
            with self.subTest(scope):
                [exe] = [row for row in msi_package.records(msi, "File")
                         if row["File"] == "QuendalExe"]
                self.assertEqual(own, exe["Version"])
                hashed = [row[0] for row in msi_package.rows(msi, "MsiFileHash")]
                self.assertNotIn("QuendalExe", hashed)

    def test_product_code_follows_the_version_in_three_numbers(self):
        def code(version, per_user=False):
            return msi_package.properties(make(version, per_user))["ProductCode"]
        self.assertEqual(code("3.4"), code("3.4.0"))
        self.assertNotEqual(code("3.4"), code("3.4.1"))
        self.assertNotEqual(code("3.4"), code("3.4", per_user=True))

    def test_cabinet_times_do_not_depend_on_a_zone(self):
        # A cabinet's times are read as the installing machine's local time:
        # the reading that the time has in UTC-12, read in any zone, is no
        # later than the time.
        expected = dos_time(EPOCH - 12 * 3600)
        for scope, msi in PACKAGES.items():
            with self.subTest(scope):
                times = cabinet_times(msi_package.stream(msi, "quendal.cab"))
                self.assertEqual(["Guide", "Licence", "Manual", "Notices", "QuendalExe", "Readme"],
                                 sorted(times))
                self.assertEqual({expected}, set(times.values()))
                for zone in ["Pacific/Kiritimati", "America/Los_Angeles"]:
                    again = make(VERSION, SCOPES[scope], home=HOME, env={"TZ": zone})
                    self.assertEqual(msi.read_bytes(), again.read_bytes(), zone)


class PerUserRules(unittest.TestCase):
    """The ICE rules for a per-user package, and the user's PATH."""
    @classmethod
    def setUpClass(cls):
        cls.machine, cls.user = PACKAGES["machine"], PACKAGES["per-user"]

    def test_key_paths_are_under_hkcu(self):  # ICE38
        registry = {row["Registry"]: row for row in msi_package.records(self.user, "Registry")}
        for component in msi_package.records(self.user, "Component"):
            with self.subTest(component["Component"]):
                self.assertTrue(int(component["Attributes"]) & REGISTRY_KEY_PATH)
                key = registry.get(component["KeyPath"])
                self.assertIsNotNone(key, component)
                self.assertEqual((HKCU, component["Component"]), (key["Root"], key["Component_"]))

    def test_each_folder_under_the_profile_is_removed_by_its_own_component(self):  # ICE64
        components = {row["Component"]: row for row in msi_package.records(self.user, "Component")}
        removals = {row["DirProperty"]: row for row in msi_package.records(self.user, "RemoveFile")
                    if not row["FileName"]}
        made = [row[0] for row in msi_package.rows(self.user, "Directory")
                if "LocalAppDataFolder" in ancestors(self.user, row[0])[1:]]
        self.assertEqual(["INSTALLDIR", "UserProgramsFolder"], sorted(made))
        for directory in made:
            with self.subTest(directory):
                removal = removals.get(directory)
                self.assertIsNotNone(removal)
                self.assertIn(removal["InstallMode"], ["2", "3"])  # on uninstall
                self.assertEqual(directory, components[removal["Component_"]]["Directory_"])

    def test_every_file_is_in_the_users_profile(self):
        components = {row["Component"]: row for row in msi_package.records(self.user, "Component")}
        for file in msi_package.records(self.user, "File"):
            chain = ancestors(self.user, components[file["Component_"]]["Directory_"])
            self.assertEqual(["LocalAppDataFolder", "TARGETDIR"], chain[-2:], file["File"])

    def test_installs_without_elevation(self):
        self.assertNotIn("ALLUSERS", msi_package.properties(self.user))
        self.assertEqual(COMPRESSED | NO_ELEVATION,
                         int(msi_package.summary(self.user)["Source"].split()[0]))
        self.assertEqual("1", msi_package.properties(self.machine).get("ALLUSERS"))
        self.assertEqual(COMPRESSED, int(msi_package.summary(self.machine)["Source"].split()[0]))

    def test_path_is_the_users_own_or_the_systems(self):
        # "*" in the name makes it the system's variable; "=-" sets it on
        # install and removes it on uninstall.
        for msi, name in [(self.user, "=-PATH"), (self.machine, "=-*PATH")]:
            self.assertEqual([("PATH", name, "[~];[INSTALLDIR]", "Program")],
                             msi_package.rows(msi, "Environment"))
            actions = sequence(msi)
            self.assertIn("WriteEnvironmentStrings", actions)
            self.assertIn("RemoveEnvironmentStrings", actions)

    def test_the_two_installers_are_two_products(self):
        machine, user = (msi_package.properties(msi) for msi in [self.machine, self.user])
        for name in ["UpgradeCode", "ProductCode"]:
            self.assertNotEqual(machine[name], user[name], name)
        components = [{row[1] for row in msi_package.rows(msi, "Component")}
                      for msi in [self.machine, self.user]]
        self.assertFalse(components[0] & components[1])


class GuideQuotes(unittest.TestCase):
    """What the Windows guide quotes of the installers is what the packages
    hold: the refusal of an old Windows and of a downgrade, and the names
    that Apps and Features shows."""
    def test_the_guide_quotes_the_packages(self):
        guide = " ".join(msi_package.WINDOWS_GUIDE.read_text().split())
        said = {}
        for scope, msi in PACKAGES.items():
            conditions = dict(msi_package.rows(msi, "LaunchCondition"))
            [said[scope, "old Windows"]] = [text for condition, text in conditions.items()
                                            if condition.startswith("VersionNT >= ")]
            said[scope, "downgrade"] = conditions["NOT WIX_DOWNGRADE_DETECTED"]
            said[scope, "name"] = msi_package.properties(msi)["ProductName"]
        self.assertEqual(said["machine", "old Windows"], said["per-user", "old Windows"])
        for sentence in [
                f'Each installer refuses a Windows older than Vista '
                f'("{said["machine", "old Windows"]}")',
                f'while a newer one is installed ("{said["machine", "downgrade"]}", or '
                f'"{said["per-user", "downgrade"]}") and changes nothing',
                f'Apps and Features shows it as "{said["per-user", "name"]}"',
                f'Apps and Features, where it shows as {said["machine", "name"]} with its version']:
            with self.subTest(sentence):
                self.assertTrue(sentence in guide,
                                f"{msi_package.WINDOWS_GUIDE.name} does not say: {sentence}")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
