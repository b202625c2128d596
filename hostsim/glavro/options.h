//===- options.h - The command line -----------------------------*- C++ -*-===//
//
// glavro.exe's command line: the options and the command, checked before
// anything is started.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace glavro {

/// What a command works on.
enum class CommandKind {
    kInit,    ///< makes the data directory; no host
    kPlugin,  ///< menu, option, unregister, run N: the host with the plug-in
    kData,    ///< load-*, dump: the host's tables, without the plug-in
    kConfig,  ///< config show, config set: the plug-in's configuration file, without the plug-in
    kCheck,   ///< check: price files read, and tried by the plug-in on a scratch copy of the shop
};

/// The default wait, in seconds, for another host to let the shop go.
inline constexpr int kDefaultLockWait = 10;
/// The longest wait --lock-wait takes, in seconds.
inline constexpr int kLongestLockWait = 3600;

struct Options {
    bool help = false;                                          ///< --help: the usage text, nothing else
    std::string help_topic;                                     ///< --help's topic: empty, a command or "testing"
    bool version = false;                                       ///< --version: the version, nothing else
    std::string data = "glavro-data";                           ///< --data, UTF-8
    bool data_given = false;                                    ///< --data was given, not empty
    std::string plugin;                                         ///< --plugin, UTF-8; empty: beside glavro.exe
    std::string host;                                           ///< --host, UTF-8; empty: beside glavro.exe
    bool unattended = false;                                    ///< --unattended
    std::string keys;                                           ///< --keys, UTF-8
    std::vector<std::pair<std::string, std::string>> settings;  ///< --set NAME=VALUE, in order
    std::vector<std::string> failures;                          ///< --fail SERVICE[:K[:N]], in order
    std::vector<std::string> kills;                             ///< --kill SERVICE[:K], in order
    bool dry_run = false;                                       ///< --dry-run (run N only)
    int lock_wait = kDefaultLockWait;                           ///< --lock-wait SECONDS
    std::vector<std::string> host_options;                      ///< the options given that configure a host run
    CommandKind kind = CommandKind::kPlugin;                    ///< the command's kind
    std::string command;                                        ///< the command's name
    int item = 0;                                               ///< run: the menu item
    std::string what;                                           ///< load-*, dump: the table; config: show or set
    int warehouse = -1;                                         ///< load-goods, dump goods: the warehouse
    std::string file;                                           ///< load-*: the CSV file, UTF-8
    std::vector<std::string> assignments;                       ///< config set: NAME=VALUE, UTF-8
    std::vector<std::string> files;                             ///< check: the price files, UTF-8
    int threshold = 50;  ///< check --threshold: the price move in percent said one by one
    std::string line;    ///< the command line but --data, for the transcript's header
};

/// Reads the arguments (UTF-8, without the program's name); a usage error
/// throws its Failure.
Options ParseOptions(const std::vector<std::string>& args);

}  // namespace glavro
