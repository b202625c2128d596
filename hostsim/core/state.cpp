//===- state.cpp - The host's state as the plug-in sees it ----------------===//
//
// The host's own state as the plug-in sees it: the unattended flag, the date
// and time texts, the state flags.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/core/settings.h"

namespace glavro {
namespace {

// The plug-in keeps the flag's address and reads it at every message, so the
// flag lives as long as the host and follows the setting.
int g_unattended = 0;
unsigned g_state_flags = 0;

// The value was checked against its row: "010" is ten, as the README says.
unsigned ParseFlags(const std::string& v) { return static_cast<unsigned>(SettingValueNumber(v)); }

OnStart g_reset([] {
    g_unattended = 0;
    g_state_flags = 0;
});

OnSetting g_unattended_setting("unattended", [](const std::string&, const std::string& v) {
    g_unattended = std::strtol(v.c_str(), nullptr, 10) != 0 ? 1 : 0;
    return std::string();
});

OnSetting g_flags_setting("state-flags", [](const std::string&, const std::string& v) {
    g_state_flags = ParseFlags(v);
    return std::string();
});

int* batch_mode_flag() { return &g_unattended; }

// Copies a fixed text of a setting, bounded like the callers' 256-byte buffers.
char* FixedText(char* buffer, const std::string& text) {
    std::snprintf(buffer, 256, "%s", text.c_str());
    return buffer;
}

// The setting's fixed text when there is one, else the clock in the host's
// form: the date as YYYYMMDD, the time as HH:MM:SS.
char* ClockText(char* buffer, const char* setting, bool date) {
    if (!buffer)
        return nullptr;
    if (HasSetting(setting))
        return FixedText(buffer, Setting(setting));
    SYSTEMTIME t;
    GetLocalTime(&t);
    if (date)
        std::snprintf(buffer, 9, "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
    else
        std::snprintf(buffer, 9, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
    return buffer;
}

char* current_date_text(char* buffer) { return ClockText(buffer, "date", true); }
char* current_time_text(char* buffer, int) { return ClockText(buffer, "time", false); }

std::string Hex(unsigned v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%X", v);
    return t;
}

// The shop's record: its short text at 54 (the host keeps the record for the
// whole process, the plug-in reads it in place).
constexpr int kInfoRecordSize = 256;
constexpr int kInfoText = 54;
char g_info_record[kInfoRecordSize];

const char* host_info_record() {
    std::memset(g_info_record, 0, sizeof g_info_record);
    std::string text = HasSetting("info-text") ? Setting("info-text") : "GLV";
    std::snprintf(g_info_record + kInfoText, sizeof g_info_record - kInfoText, "%s", text.c_str());
    return g_info_record;
}

unsigned host_stamp() {
    if (HasSetting("stamp"))
        return static_cast<unsigned>(SettingNumber("stamp"));
    return static_cast<unsigned>(std::time(nullptr));
}

unsigned host_state_flags() { return g_state_flags; }

int set_host_state_flags(unsigned bits, int on) {
    if (on)
        g_state_flags |= bits;
    else
        g_state_flags &= ~bits;
    if (bits)
        Show("[host] state flags " + Hex(bits) + (on ? " set" : " cleared"));
    return 1;
}

GLAVRO_PROVIDE(batch_mode_flag, batch_mode_flag);
GLAVRO_PROVIDE(current_date_text, current_date_text);
GLAVRO_PROVIDE(current_time_text, current_time_text);
GLAVRO_PROVIDE(host_state_flags, host_state_flags);
GLAVRO_PROVIDE(host_info_record, host_info_record);
GLAVRO_PROVIDE(host_stamp, host_stamp);
GLAVRO_PROVIDE(set_host_state_flags, set_host_state_flags);

}  // namespace
}  // namespace glavro
