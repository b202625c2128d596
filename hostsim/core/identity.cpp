//===- identity.cpp - Identity and checks ---------------------------------===//
//
// Identity and checks: the handshake, the interface level, the default
// host callback (export 30006).
//
//===----------------------------------------------------------------------===//
#include <cstdio>
#include <cstring>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"

namespace glavro {
namespace {

// The answer comes from the settings, not from module. Zero leaves reasons untouched, so a caller
// reads the buffer only after a nonzero answer.
int plugin_handshake(void* module, char* reasons, int size) {
    (void)module;
    long answer = SettingNumber("handshake");
    if (answer != 0 && reasons && size > 0) {
        std::string text = Setting("handshake-reasons", "");
        // Cut to fit and always terminated: with size 8, a ten-character text leaves seven
        // characters and the null.
        std::snprintf(reasons, static_cast<size_t>(size), "%s", text.c_str());
    }
    return static_cast<int>(answer);
}

// Looked up at each call; without a given value, the settings table's default answers.
int host_interface_level() { return static_cast<int>(SettingNumber("interface-level")); }

GLAVRO_PROVIDE(plugin_handshake, plugin_handshake);
GLAVRO_PROVIDE(host_interface_level, host_interface_level);

}  // namespace
}  // namespace glavro

extern "C" void GlavroCallback(int a, int b) {
    glavro::Show("[host] callback(" + std::to_string(a) + ", " + std::to_string(b) + ")");
}
