//===- menu.cpp - Menu register and unregister ----------------------------===//
//
// Menu register and unregister: the host reads the plug-in's menu record in
// the layout the plug-in hands over and shows what a user would see.
//
//===----------------------------------------------------------------------===//
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/dialogs/menu.h"
#include "hostsim/texts/letters.h"

namespace glavro {
namespace {

// One item as menu_register copied it. The text is held by value, so it does not depend on the
// plug-in's memory later; the handler stays the plug-in's raw pointer.
struct MenuItem {
    std::string text;
    char hot_key;
    unsigned id;
    void* handler;
};

// Decides whether a menu is there at all: 0 is also a possible menu id, so g_menu_id alone could
// not tell.
bool g_registered = false;
unsigned g_menu_id = 0;
std::vector<MenuItem> g_items;

// Copies the bytes out because the record's offsets need not be aligned for T. T must be trivially
// copyable, and the caller vouches that p + offset lies inside the record.
template <class T>
T Read(const unsigned char* p, int offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

// Menu texts are plain 8-bit texts; the host shows them as Windows-1250,
// which is how the plug-in stores their one non-ASCII letter.
std::string MenuText(const char* t) { return t ? Cp1250ToUtf8(t) : std::string("(no text)"); }

// Answers 0 only for a null record. A menu without a submenu still registers, with no items, and a
// second registration replaces the first without an unregister between them.
int menu_register(const void* menu) {
    if (!menu) {
        Show("[host] menu_register: no menu record");
        return 0;
    }
    auto* m = static_cast<const unsigned char*>(menu);
    auto title = Read<const char*>(m, sdk::menu::kTitleOffset);
    auto id = Read<std::uint16_t>(m, sdk::menu::kIdOffset);
    auto* sub = Read<const unsigned char*>(m, sdk::menu::kSubmenuOffset);
    g_items.clear();
    std::string out = "[menu " + std::to_string(id) + "] \"" + MenuText(title) + "\"";
    if (sub) {
        unsigned count = Read<std::uint16_t>(sub, sdk::menu::kSubmenuCountOffset);
        // The count comes from the plug-in's record; the cap keeps the loop within the slots the
        // layout has.
        if (count > sdk::menu::kItemSlots)
            count = sdk::menu::kItemSlots;
        auto texts = Read<const char* const*>(sub, sdk::menu::kSubmenuTextsOffset);
        auto handlers = Read<void* const*>(sub, sdk::menu::kSubmenuHandlersOffset);
        auto keys = Read<const char*>(sub, sdk::menu::kSubmenuHotKeysOffset);
        auto ids = Read<const std::uint16_t*>(sub, sdk::menu::kSubmenuIdsOffset);
        for (unsigned i = 0; i < count; ++i) {
            // Each of the four arrays may be null on its own, which gives an empty text, no hot
            // key, id 0 or a null handler. A null title, by contrast, is shown as "(no text)".
            MenuItem item{texts ? (texts[i] ? texts[i] : "") : "", keys ? keys[i] : '\0', ids ? ids[i] : 0u,
                          handlers ? handlers[i] : nullptr};
            out += "\n  " + std::to_string(i + 1) + ". " + MenuText(item.text.c_str()) + "   [key " +
                   (item.hot_key ? std::string(1, item.hot_key) : std::string("none")) + ", id " +
                   std::to_string(item.id) + "]";
            g_items.push_back(item);
        }
    }
    g_registered = true;
    g_menu_id = id;
    Show(out);
    return 1;
}

// Answers 1 either way. With menu 5 registered, a call for 7 shows the "not registered" line and
// leaves menu 5 in place.
int menu_unregister(unsigned menu_id) {
    if (g_registered && g_menu_id == menu_id) {
        g_registered = false;
        g_items.clear();
        Show("[host] menu " + std::to_string(menu_id) + " removed");
    } else {
        Show("[host] menu " + std::to_string(menu_id) + " removed (it was not registered)");
    }
    return 1;
}

OnStart g_reset([] {
    g_registered = false;
    g_menu_id = 0;
    g_items.clear();
});

GLAVRO_PROVIDE(menu_register, menu_register);
GLAVRO_PROVIDE(menu_unregister, menu_unregister);

}  // namespace

int MenuItemCount() { return g_registered ? static_cast<int>(g_items.size()) : 0; }

// Item 3 is g_items[2]. Null means no such item, or an item registered without a handler.
void* MenuItemHandler(int n) {
    if (!g_registered || n < 1 || n > static_cast<int>(g_items.size()))
        return nullptr;
    return g_items[static_cast<std::size_t>(n - 1)].handler;
}

}  // namespace glavro
