//===- settings_test.cpp - The host's settings ----------------------------===//
//
// The host's settings: every row of the settings table checks its kind and
// range (numbers are decimal digits only and never overflow), names that are
// no setting are refused, and a refused value leaves the one before.
//
//===----------------------------------------------------------------------===//
#include <string>
#include <vector>

#include "host/TablicaFunkcjiHosta.h"
#include "hostsim/core/settings.h"
#include "unit/host_fixture.h"

namespace {

using glavro::SettingKind;

class HostSettings : public HostTest {};

// Every name a row stands for: record-length.T once per table of the catalogue.
std::vector<std::string> NamesOf(const glavro::SettingInfo& row) {
    // The record-length row alone is a family of names. Any other row can be set under the name it
    // carries.
    if (row.name != glavro::kRecordLengthRow)
        return {row.name};
    std::vector<std::string> names;
    // Built from the catalogue, so a table added there is tested with no change here.
    for (const glavro::TableInfo& t : glavro::kTableCatalogue)
        names.push_back(std::string(glavro::kRecordLengthPrefix) + std::to_string(t.table));
    return names;
}

struct Values {
    std::vector<std::string> good, bad;
};

// Values come from the row's own min and max, so a range changed in the table moves the test with
// it. What max means depends on the kind: the largest value for a number, the greatest length for
// a text.
Values ValuesOf(const glavro::SettingInfo& row) {
    std::string min = std::to_string(row.min), max = std::to_string(row.max);
    switch (row.kind) {
    case SettingKind::kNumber:
        // Zeros before max make the text longer but not the value, so the range check has to be on
        // the value. Among the refused, max + 1 is the first number out of range, and twenty nines
        // pass even 64 bits (about 1.8e19), which a parser must notice while it adds digits.
        return {{min, max, "000" + max},
                {std::to_string(row.max + 1), "99999999999999999999", " " + min, "+" + min, "-1", min + " ", "", "0x1",
                 "1.0", "1e3"}};
    case SettingKind::kFlags:
        // Flags fill 32 bits: 4294967295 is the last value taken and 4294967296, or 0x100000000,
        // the first refused. Ten hexadecimal digits are fine while the value fits.
        return {{"0", "4294967295", "0xFFFFFFFF", "0x0000000001", "0Xab"},
                {"4294967296", "0x100000000", "0x", "0xG", "-1", " 1", "+1", "1 ", ""}};
    case SettingKind::kText:
        // A max of 0 means a text without a limit, so there is no length to refuse.
        if (row.max == 0)
            return {{"", std::string(4000, 't')}, {}};
        return {{"", std::string(static_cast<std::size_t>(row.max), 't')},
                {std::string(static_cast<std::size_t>(row.max) + 1, 't')}};
    case SettingKind::kFile:
        // A file setting has no good value here, since that would need a real file on disk.
        return {{}, {"no-such-keys-file.txt"}};
    }
    return {};
}

TEST_F(HostSettings, EverySettingChecksItsKindAndRange) {
    for (const glavro::SettingInfo& row : glavro::kSettings)
        for (const std::string& name : NamesOf(row)) {
            Values v = ValuesOf(row);
            for (const std::string& good : v.good) {
                // A null answer means the value was taken; otherwise it is the text of the
                // refusal.
                const char* r = testhost::Api().set(name.c_str(), good.c_str());
                EXPECT_EQ(r, nullptr) << name << "=" << good << ": " << r;
            }
            for (const std::string& bad : v.bad) {
                const char* r = testhost::Api().set(name.c_str(), bad.c_str());
                // Must stop the test here, because the next line builds a string from r.
                ASSERT_NE(r, nullptr) << name << "=" << bad;
                EXPECT_NE(std::string(r).find(name), std::string::npos) << r;
            }
            // Back to the host's own values for the next row.
            ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
            // Has to follow the restart, which puts the settings back. Both run after each name,
            // so no name is tried on top of another's value.
            Set("quiet", "1");
        }
}

TEST_F(HostSettings, NamesThatAreNoSettingAreRefused) {
    // Near misses of real names: a table number with a leading zero, the prefix without a number,
    // the T that stands for the number in the row's name, other capitals, a blank at the end.
    for (const char* name : {"colour", "record-length.50", "record-length.048", "record-length.", "record-length.T",
                             "Interface-Level", "warehouse ", ""}) {
        const char* r = testhost::Api().set(name, "1");
        ASSERT_NE(r, nullptr) << name;
        // The whole message is compared, so the name must be quoted exactly as it was given.
        EXPECT_EQ(std::string(r), std::string("unknown setting '") + name + "'");
    }
}

TEST_F(HostSettings, ARefusedValueLeavesTheOneBefore) {
    Set("interface-level", "111");
    EXPECT_NE(testhost::Api().set("interface-level", "99999999999999999999"), nullptr);
    // 2147483648 is 2 to the 31st, one more than a signed 32-bit number holds.
    EXPECT_NE(testhost::Api().set("interface-level", "2147483648"), nullptr);
    EXPECT_EQ(host_interface_level(), 111);
    Set("warehouse", "7");
    EXPECT_NE(testhost::Api().set("warehouse", " 8"), nullptr);
    EXPECT_EQ(*current_warehouse(), 7);
    Set("state-flags", "0x11");
    // Cut to 32 bits this would be 0x11, the value already there, so the refusal itself is what
    // shows that nothing was cut.
    EXPECT_NE(testhost::Api().set("state-flags", "0x100000011"), nullptr);
    EXPECT_EQ(host_state_flags(), 0x11u);
}

TEST_F(HostSettings, NumbersAreDecimalAndFlagsDecimalOrHexadecimal) {
    struct Case {
        const char* name;
        const char* value;
        long long seen;
    } cases[] = {
        {"state-flags", "010", 10},  // decimal, not octal
        {"state-flags", "0x00000010", 16}, {"state-flags", "4294967295", 4294967295ll},
        {"interface-level", "0112", 112},  {"warehouse", "0999", 999},
    };
    for (const Case& c : cases) {
        Set(c.name, c.value);
        // A name other than these two is read as the interface level, so a case for another
        // setting needs a branch of its own.
        long long seen = std::string(c.name) == "state-flags" ? host_state_flags()
                         : std::string(c.name) == "warehouse" ? *current_warehouse()
                                                              : host_interface_level();
        EXPECT_EQ(seen, c.seen) << c.name << "=" << c.value;
    }
}

TEST_F(HostSettings, DefaultsComeFromTheTable) {
    EXPECT_EQ(host_interface_level(), glavro::SettingByName("interface-level")->default_number);
    EXPECT_EQ(*current_warehouse(), glavro::SettingByName("warehouse")->default_number);
    EXPECT_EQ(static_cast<long long>(host_state_flags()), glavro::SettingByName("state-flags")->default_number);
    for (const glavro::TableInfo& t : glavro::kTableCatalogue) {
        std::string name = std::string(glavro::kRecordLengthPrefix) + std::to_string(t.table);
        // The row is found by the full name, table number included. Its default is not one number:
        // SettingDefault needs the name as well, to pick the record size of that table.
        EXPECT_EQ(glavro::SettingDefault(*glavro::SettingByName(name), name), t.record_size) << name;
    }
}

}  // namespace
