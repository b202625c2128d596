// glavro.exe: the stand-in host program. It loads GLAVRO.dll and the
// plug-in, registers and activates the plug-in, shows its menu and runs its
// commands, attended or unattended. Its data commands set up a shop from CSV
// files and list the host's tables, without the plug-in.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostsim/control.h"
#include "sdk/host_types.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: glavro.exe [options] COMMAND\n"
    "\n"
    "The stand-in host program: loads GLAVRO.dll and the plug-in, registers and\n"
    "activates the plug-in and runs its commands.\n"
    "\n"
    "commands:\n"
    "  init           make an empty data directory\n"
    "  menu           load, register (30001), activate (30008, flag 0), show the menu\n"
    "  option         as menu, then open the plug-in's option (30010)\n"
    "  unregister     load, then remove the menu (30001 with no callback)\n"
    "  run N          as menu, then run menu item N\n"
    "\n"
    "data commands (the host on DIR, without the plug-in):\n"
    "  load-warehouses FILE   add warehouses (columns number;name) with their empty\n"
    "                         goods files and, when missing, the code table\n"
    "  load-goods W FILE      add goods to warehouse W (columns\n"
    "                         code;name;unit;vat;net;gross[;group[;category]])\n"
    "  load-codes FILE        add further goods codes (columns code;warehouse;goods)\n"
    "  dump goods W | dump codes | dump warehouses | dump journal\n"
    "                         the table as CSV on standard output\n"
    "  CSV files are UTF-8 with ';' between fields and a header line; a bad row\n"
    "  refuses the whole file (FILE line N: REASON) and nothing of it is stored.\n"
    "\n"
    "options:\n"
    "  --data DIR         host data directory (default ./glavro-data)\n"
    "  --plugin PATH      the plug-in (default VelmoranCenniki.dll beside glavro.exe)\n"
    "  --host PATH        the host module (default GLAVRO.dll beside glavro.exe)\n"
    "  --unattended       run as a batch: messages go to the plug-in's log\n"
    "  --keys FILE        keys for the host's dialogs, one token a line or blank-separated\n"
    "  --set NAME=VALUE   host setting; repeatable:\n"
    "                       interface-level=N   interface level the host reports (112)\n"
    "                       handshake=N         the handshake's answer (0 = accepted)\n"
    "                       handshake-reasons=TEXT  reasons of a refusing handshake\n"
    "                       record-length.T=N   record length of table T (48, 49, 117, 319,\n"
    "                                           320); 0: the host has no buffer for it\n"
    "                       unattended=1        as --unattended\n"
    "                       state-flags=N       initial host state flags (decimal or 0x hex)\n"
    "                       date=TEXT, time=TEXT   fixed host date and time texts\n"
    "                       quiet=1             transcript only, nothing on the console\n"
    "  --fail SERVICE[:K[:N]]  the K-th call (default 1) of SERVICE and the N after it\n"
    "                     answer the service's failure; repeatable\n"
    "  --help             this text\n"
    "  --version          the Velmoran version this host was built with\n"
    "\n"
    "Everything a person would see is printed in UTF-8 and written to\n"
    "DIR/transcript.txt. Exit status: 0 done, 1 the plug-in was not loaded,\n"
    "2 usage or host error, 3 the host's allocator found leaks or faults.\n";

[[noreturn]] void Fail(const std::string& reason) {
    std::fprintf(stderr, "glavro: %s\n", reason.c_str());
    std::exit(2);
}

std::string ExeDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return ".";
    return fs::path(path).parent_path().string();
}

struct Options {
    std::string data = "glavro-data";
    std::string plugin;
    std::string host;
    bool unattended = false;
    std::string keys;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> failures;
    std::string command;
    int item = 0;
    std::string what;  // dump: the table
    int warehouse = -1;
    std::string file;  // load-*: the CSV file
};

bool IsDataCommand(const std::string& c) { return c.rfind("load-", 0) == 0 || c == "dump"; }

int WarehouseArgument(const std::string& command, const std::string& text) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 0 || n > 999)
        Fail(command + " needs a warehouse number from 0 to 999, not '" + text + "'");
    return static_cast<int>(n);
}

Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc)
                Fail(std::string(what) + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--version") {
            std::puts("glavro.exe (Velmoran) " VELMORAN_VERSION);
            std::exit(0);
        } else if (a == "--data") {
            o.data = value("--data");
        } else if (a == "--plugin") {
            o.plugin = value("--plugin");
        } else if (a == "--host") {
            o.host = value("--host");
        } else if (a == "--unattended") {
            o.unattended = true;
        } else if (a == "--keys") {
            o.keys = value("--keys");
        } else if (a == "--set") {
            std::string s = value("--set");
            auto eq = s.find('=');
            if (eq == std::string::npos || eq == 0)
                Fail("--set needs NAME=VALUE, not '" + s + "'");
            o.settings.emplace_back(s.substr(0, eq), s.substr(eq + 1));
        } else if (a == "--fail") {
            o.failures.push_back(value("--fail"));
        } else if (a.size() > 1 && a[0] == '-') {
            Fail("unknown option " + a + " (see --help)");
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty())
        Fail("no command given (see --help)");
    o.command = rest[0];
    if (o.command == "run") {
        if (rest.size() != 2)
            Fail("run needs the number of a menu item");
        char* end = nullptr;
        long n = std::strtol(rest[1].c_str(), &end, 10);
        if (*end != '\0' || n < 1 || n > 8)
            Fail("run needs a menu item number from 1 to 8, not '" + rest[1] + "'");
        o.item = static_cast<int>(n);
    } else if (o.command == "load-warehouses" || o.command == "load-codes") {
        if (rest.size() != 2)
            Fail(o.command + " needs one CSV file");
        o.what = o.command.substr(5);
        o.file = rest[1];
    } else if (o.command == "load-goods") {
        if (rest.size() != 3)
            Fail("load-goods needs a warehouse number and a CSV file");
        o.what = "goods";
        o.warehouse = WarehouseArgument("load-goods", rest[1]);
        o.file = rest[2];
    } else if (o.command == "dump") {
        const char kDumpUsage[] = "dump needs goods W, codes, warehouses or journal";
        if (rest.size() < 2)
            Fail(kDumpUsage);
        o.what = rest[1];
        if (o.what == "goods") {
            if (rest.size() != 3)
                Fail("dump goods needs a warehouse number");
            o.warehouse = WarehouseArgument("dump goods", rest[2]);
        } else if (o.what == "codes" || o.what == "warehouses" || o.what == "journal") {
            if (rest.size() != 2)
                Fail("dump " + o.what + " takes no more arguments");
        } else {
            Fail(kDumpUsage + std::string(", not '") + o.what + "'");
        }
    } else if (o.command == "init" || o.command == "menu" || o.command == "option" || o.command == "unregister") {
        if (rest.size() != 1)
            Fail(o.command + " takes no arguments");
    } else {
        Fail("unknown command '" + o.command + "' (see --help)");
    }
    if (o.plugin.empty())
        o.plugin = (fs::path(ExeDir()) / "VelmoranCenniki.dll").string();
    if (o.host.empty())
        o.host = (fs::path(ExeDir()) / "GLAVRO.dll").string();
    return o;
}

using RegisterFn = int (*)(void (*)(int, int), char*);
using ActivateFn = int (*)(int);
using OptionsFn = unsigned (*)(int);

// Runs a data command on the started host; answers the exit status.
int RunDataCommand(const GlavroControlApi* api, const Options& o) {
    // The bytes as they are: no CR before every LF.
    _setmode(_fileno(stdout), _O_BINARY);
    if (o.command == "dump") {
        int ok = 0;
        const char* text = api->dump(o.what.c_str(), o.warehouse, &ok);
        if (!ok)
            Fail(text);
        std::fwrite(text, 1, std::strlen(text), stdout);
        std::fflush(stdout);
        return 0;
    }
    int loaded = 0;
    if (const char* r = api->load(o.what.c_str(), o.warehouse, o.file.c_str(), &loaded))
        Fail(r);
    std::string what = o.what;
    if (loaded == 1 && what != "goods")
        what.pop_back();  // "1 warehouse", "1 code"
    std::string line = "glavro: loaded " + std::to_string(loaded) + " " + what;
    if (o.what == "goods")
        line += " into warehouse " + std::to_string(o.warehouse);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return 0;
}

void* Entry(HMODULE m, int ordinal) { return reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))); }

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);

    if (o.command == "init") {
        std::error_code ec;
        fs::create_directories(o.data, ec);
        if (!fs::is_directory(o.data, ec))
            Fail("cannot make the data directory " + o.data);
        if (!fs::is_empty(o.data, ec))
            Fail("the data directory " + o.data + " is not empty");
        std::printf("glavro: data directory %s is ready\n", o.data.c_str());
        return 0;
    }

    HMODULE host = LoadLibraryA(o.host.c_str());
    if (!host)
        Fail("cannot load the host module " + o.host);
    auto control_fn = reinterpret_cast<GlavroControlFn>(reinterpret_cast<void*>(GetProcAddress(host, "GlavroControl")));
    if (!control_fn)
        Fail(o.host + " is not the stand-in host (no GlavroControl)");
    const GlavroControlApi* api = control_fn();
    if (!api || api->version < kGlavroControlVersion)
        Fail(o.host + " is not the stand-in host of this version");

    if (const char* r = api->start(o.data.c_str()))
        Fail(r);
    for (auto& [name, value] : o.settings)
        if (const char* r = api->set(name.c_str(), value.c_str()))
            Fail(r);
    if (o.unattended)
        if (const char* r = api->set("unattended", "1"))
            Fail(r);
    if (!o.keys.empty()) {
        if (!fs::is_regular_file(o.keys))
            Fail("no keys file " + o.keys);
        if (const char* r = api->set("keys", fs::absolute(o.keys).string().c_str()))
            Fail(r);
    }
    for (auto& failure : o.failures)
        if (const char* r = api->fail(failure.c_str()))
            Fail(r);

    if (IsDataCommand(o.command)) {
        int status = RunDataCommand(api, o);
        if (api->stop() != 0)
            status = 3;
        return status;
    }

    HMODULE plugin = LoadLibraryA(o.plugin.c_str());
    if (!plugin)
        Fail("cannot load the plug-in " + o.plugin);
    auto reg = reinterpret_cast<RegisterFn>(Entry(plugin, sdk::kEntryRegister));
    auto act = reinterpret_cast<ActivateFn>(Entry(plugin, sdk::kEntryActivate));
    auto opt = reinterpret_cast<OptionsFn>(Entry(plugin, sdk::kEntryOptions));
    if (!reg || !act || !opt)
        Fail(o.plugin + " lacks the plug-in entry points 30001, 30008, 30010");

    int status = 0;
    if (o.command == "unregister") {
        int r = reg(nullptr, nullptr);
        api->say(("[host] 30001 without a callback answered " + std::to_string(r)).c_str());
    } else {
        auto callback = reinterpret_cast<void (*)(int, int)>(Entry(host, sdk::kHostCallbackOrdinal));
        char description[256] = {};
        int r = reg(callback, description);
        if (r != 0) {
            api->say("[host] the plug-in refused registration (30001 answered -1)");
            act(1);
            status = 1;
        } else {
            act(0);
            if (o.command == "option") {
                unsigned a = opt(0);
                api->say(("[host] option (30010) answered " + std::to_string(a)).c_str());
            } else if (o.command == "run") {
                int answer = 0;
                if (api->run_menu_item(o.item, &answer) != 0) {
                    api->say(("[host] the menu has no item " + std::to_string(o.item)).c_str());
                    status = 2;
                } else {
                    api->say(("[host] menu item " + std::to_string(o.item) + " answered " + std::to_string(answer)).c_str());
                }
            }
        }
    }

    FreeLibrary(plugin);
    if (api->stop() != 0 && status == 0)
        status = 3;
    return status;
}
