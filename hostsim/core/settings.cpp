//===- settings.cpp - Checks of the settings ------------------------------===//
//
// The checks of the settings' values, by the kind and range of their row in
// the settings table.
//
//===----------------------------------------------------------------------===//
#include "hostsim/core/settings.h"

namespace glavro {
namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool HasHexPrefix(const std::string& v) { return v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'); }

// 0x and one to eight hexadecimal digits (leading zeros allowed), or decimal
// digits up to 4294967295.
bool IsFlags(const std::string& v) {
    if (!HasHexPrefix(v))
        return PlainNumber(v, 0, 0xFFFFFFFFll).has_value();
    std::size_t first = v.find_first_not_of('0', 2);
    if (first == std::string::npos)
        return true;
    if (v.size() - first > 8)
        return false;
    for (std::size_t i = 2; i < v.size(); ++i)
        if (!IsHexDigit(v[i]))
            return false;
    return true;
}

}  // namespace

std::string CheckSetting(const std::string& name, const std::string& value) {
    const SettingInfo* row = SettingByName(name);
    if (!row)
        return "unknown setting '" + name + "'";
    switch (row->kind) {
    case SettingKind::kNumber:
        if (!PlainNumber(value, row->min, row->max))
            return "setting " + name + " needs a number from " + std::to_string(row->min) + " to " +
                   std::to_string(row->max) + " (decimal digits), not '" + value + "'";
        break;
    case SettingKind::kFlags:
        if (!IsFlags(value))
            return "setting " + name + " needs a 32-bit number (decimal digits or 0x and hexadecimal digits), not '" +
                   value + "'";
        break;
    case SettingKind::kText:
        // The callers' buffers for these texts are max + 1 bytes.
        if (row->max > 0 && value.size() > static_cast<std::size_t>(row->max))
            return "setting " + name + " is longer than " + std::to_string(row->max) + " characters";
        break;
    case SettingKind::kFile:
        break;
    }
    return {};
}

long long SettingValueNumber(const std::string& value) {
    if (!HasHexPrefix(value))
        return PlainNumber(value, 0, 0xFFFFFFFFll).value_or(0);
    long long n = 0;
    for (std::size_t i = 2; i < value.size(); ++i) {
        char c = value[i];
        int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        n = (n * 16 + digit) & 0xFFFFFFFFll;
    }
    return n;
}

}  // namespace glavro
