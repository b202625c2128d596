//===- settings.h - The host settings table ---------------------*- C++ -*-===//
//
// The stand-in host's settings (glavro.exe --set NAME=VALUE, control `set`),
// one row each. The checks, the defaults, glavro.exe's --help and the tests'
// list of settings all come from this table: a new setting is one new row
// here, and what it does lives with the services it changes (OnSetting,
// Setting, SettingNumber in host.h).
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>
#include <string_view>

#include "hostsim/core/numbers.h"
#include "hostsim/storage/catalogue.h"
#include "sdk/host_types.h"

namespace glavro {

enum class SettingKind {
    kNumber,  ///< decimal digits within min ... max
    kFlags,   ///< 32 bits: decimal digits, or 0x and hexadecimal digits
    kText,    ///< a text of at most max characters (max 0: any length)
    kFile,    ///< a file's path; the file is read when the setting is applied
};

struct SettingInfo {
    const char* name;          ///< record-length.T: one setting per table T of the catalogue
    SettingKind kind;          ///< how the value is written and checked
    long long min, max;        ///< kNumber: the range; kText: the longest text
    long long default_number;  ///< kNumber, kFlags: the value while not set (record-length.T: the catalogue's)
    const char* value;         ///< the value as --help writes it
    const char* help;          ///< --help's line
};

/// The name of the row that stands for one setting per table.
inline constexpr std::string_view kRecordLengthRow = "record-length.T";
/// The settings' names of that row begin so, then the table number.
inline constexpr std::string_view kRecordLengthPrefix = "record-length.";

inline constexpr SettingInfo kSettings[] = {
    {"interface-level", SettingKind::kNumber, 0, 2147483647, sdk::kInterfaceLevel, "N",
     "what host_interface_level answers"},
    {"handshake", SettingKind::kNumber, 0, 2147483647, 0, "N", "what plugin_handshake answers; 0: accepted"},
    {"handshake-reasons", SettingKind::kText, 0, 0, 0, "TEXT", "the reasons a refusing handshake writes"},
    {"record-length.T", SettingKind::kNumber, 0, 32767, 0, "N",
     "record length of table T in its buffer; 0: table_buffer(T) answers null"},
    {"unattended", SettingKind::kNumber, 0, 1, 0, "0|1", "1: batch_mode_flag points at 1 (as --unattended)"},
    {"keys", SettingKind::kFile, 0, 0, 0, "FILE", "keys for the host's dialogs (as --keys)"},
    {"date", SettingKind::kText, 0, 255, 0, "TEXT", "fixed text of current_date_text (the clock's otherwise)"},
    {"time", SettingKind::kText, 0, 255, 0, "TEXT", "fixed text of current_time_text (the clock's otherwise)"},
    {"state-flags", SettingKind::kFlags, 0, 0xFFFFFFFFll, 0, "N", "the host's state flags (decimal or 0x hexadecimal)"},
    {"quiet", SettingKind::kNumber, 0, 1, 0, "0|1", "1: the transcript only, nothing on standard output"},
    {"warehouse", SettingKind::kNumber, 0, 999, 1, "N", "the current warehouse number at the start"},
    {"info-text", SettingKind::kText, 0, 60, 0, "TEXT",
     "the text at offset 54 of host_info_record's record (default GLV)"},
    {"stamp", SettingKind::kFlags, 0, 0xFFFFFFFFll, 0, "N", "what host_stamp answers (the clock's seconds otherwise)"},
    {"guard-fault", SettingKind::kText, 0, 0, 0, "FUNCTION",
     "while a trace guard of FUNCTION is open the record buffers are read-only: a write faults"},
    {"unlisted", SettingKind::kText, 0, 0, 0, "CODES",
     "goods codes (comma-separated) whose list items fill_price_list_item leaves unmarked (offset 658 = 0)"},
    {"call-counts", SettingKind::kText, 0, 0, 0, "FILE",
     "counts every call by service from now on; writes 'SERVICE COUNT' lines to FILE at the stop"},
    {"call-times", SettingKind::kText, 0, 0, 0, "FILE",
     "times every call by service from now on; writes 'SERVICE COUNT SECONDS' lines to FILE at the stop"},
};

/// The table of a record-length.T name, or null for any other name.
inline const TableInfo* RecordLengthTable(std::string_view name) {
    if (name.substr(0, kRecordLengthPrefix.size()) != kRecordLengthPrefix)
        return nullptr;
    std::string_view digits = name.substr(kRecordLengthPrefix.size());
    // One name per table: "record-length.048" is not "record-length.48".
    if (digits.size() > 1 && digits[0] == '0')
        return nullptr;
    auto number = PlainNumber(digits, 0, 65535);
    return number ? TableByNumber(static_cast<int>(*number)) : nullptr;
}

/// The row of a setting's name, or null when there is no such setting.
inline const SettingInfo* SettingByName(std::string_view name) {
    bool per_table = RecordLengthTable(name) != nullptr;
    for (const SettingInfo& s : kSettings)
        if (per_table ? s.name == kRecordLengthRow : s.name == name && s.name != kRecordLengthRow)
            return &s;
    return nullptr;
}

/// The value of a number or flags setting while it is not set.
inline long long SettingDefault(const SettingInfo& row, std::string_view name) {
    if (const TableInfo* t = RecordLengthTable(name); t && row.name == kRecordLengthRow)
        return t->record_size;
    return row.default_number;
}

/// Why value does not fit the setting name, or an empty text when it does.
std::string CheckSetting(const std::string& name, const std::string& value);
/// The number of a checked number or flags setting's value.
long long SettingValueNumber(const std::string& value);

}  // namespace glavro
