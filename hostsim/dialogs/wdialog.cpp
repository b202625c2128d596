//===- wdialog.cpp - WDialogBase as the host implements it ----------------===//
//
// WDialogBase as the host implements it: constructor, destructor and the
// inherited virtual operations (thiscall). The object's first 4 bytes are its
// virtual table, the next 60 the host's area: a mark and the object's serial.
// The host also keeps the live objects, so a destructor of an object that was
// never constructed, or a second one, is caught.
//
//===----------------------------------------------------------------------===//
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "hostsim/core/host.h"
#include "hostsim/core/live_objects.h"
#include "hostsim/core/memory.h"
#include "hostsim/core/registry.h"
#include "hostsim/dialogs/wdialog.h"
#include "sdk/wdialogbase.h"

namespace glavro {
namespace {

constexpr std::uint32_t kMark = 0x474C5744;  // "DWLG"
constexpr int kSlots = 35;

struct HostArea {
    void* vtable;
    std::uint32_t mark;
    std::uint32_t serial;
    unsigned char rest[sdk::kWDialogBaseSize - 12];
};
static_assert(sizeof(HostArea) == sdk::kWDialogBaseSize);

// Objects by their address, with their serials.
LiveObjects<void*, std::uint32_t> g_live([](void* const&, const std::uint32_t& serial) {
    return "[host] leak: WDialogBase object " + std::to_string(serial) + " was never destroyed";
});
LiveObjectHooks<g_live> g_live_hooks;

bool IsLive(void* self) {
    auto it = g_live.find(self);
    return it != g_live.end() && static_cast<HostArea*>(self)->mark == kMark &&
           static_cast<HostArea*>(self)->serial == it->second;
}

template <int Ordinal>
int GLAVRO_THISCALL Operation(void* self) {
    if (!IsLive(self))
        HostFault("WDialogBase operation " + std::to_string(Ordinal) + " on an object that is not constructed");
    return Ordinal;
}

// The slots the derived class must fill; the host's own table has these only
// until the derived constructor puts its own table in place.
void GLAVRO_THISCALL PureDelete(void*, unsigned) { HostFault("WDialogBase: call of the pure slot 0 (UsunSkalarnie)"); }
int GLAVRO_THISCALL PureEvent(void*, int, int) {
    HostFault("WDialogBase: call of the pure slot 1 (ObsluzZdarzenie)");
    return 0;
}
int GLAVRO_THISCALL PureUfun2(void*, int, int) {
    HostFault("WDialogBase: call of the pure slot 3 (ufun2)");
    return 0;
}

struct VirtualTable {
    void* slots[kSlots];
};

// Slots 0, 1 and 3 pure, slot 2 operation 20958, slots 4 on in the SDK's order.
template <std::size_t... I>
VirtualTable MakeTable(std::index_sequence<I...>) {
    return VirtualTable{{reinterpret_cast<void*>(&PureDelete), reinterpret_cast<void*>(&PureEvent),
                         reinterpret_cast<void*>(&Operation<sdk::kInheritedSlot2>), reinterpret_cast<void*>(&PureUfun2),
                         reinterpret_cast<void*>(&Operation<sdk::kInheritedFromSlot4[I]>)...}};
}

const VirtualTable g_table = MakeTable(std::make_index_sequence<31>());

void* GLAVRO_THISCALL Construct(void* self) {
    if (!self)
        return self;
    if (g_live.Has(self))
        HostFault("WDialogBase constructor on an object that is already constructed");
    auto* a = static_cast<HostArea*>(self);
    std::memset(a, 0, sizeof *a);
    a->vtable = const_cast<void**>(g_table.slots);
    a->mark = kMark;
    a->serial = static_cast<std::uint32_t>(g_live.NextSerial());
    g_live[self] = a->serial;
    return self;
}

void GLAVRO_THISCALL Destruct(void* self) {
    if (!self || !IsLive(self)) {
        HostFault("WDialogBase destructor on an object that was not constructed (or a second time)");
        return;
    }
    auto* a = static_cast<HostArea*>(self);
    g_live.Erase(self);
    a->vtable = const_cast<void**>(g_table.slots);
    a->mark = 0;
    a->serial = 0;
}

GLAVRO_PROVIDE_MEMBER(wdialog_constructor, Construct);
GLAVRO_PROVIDE_MEMBER(wdialog_destructor, Destruct);

namespace inherited {
#define HOST_SERVICE(poz, ord, nazwa, forma, sig, porazka) PROVIDE_##forma(nazwa, ord)
#define PROVIDE_M(nazwa, ord) GLAVRO_PROVIDE_MEMBER(nazwa, Operation<ord>);
#define PROVIDE_C(nazwa, ord)
#define PROVIDE_K(nazwa, ord)
#define PROVIDE_D(nazwa, ord)
#include "sdk/host_services.inc"
#undef HOST_SERVICE
#undef PROVIDE_M
#undef PROVIDE_C
#undef PROVIDE_K
#undef PROVIDE_D
}  // namespace inherited

}  // namespace

bool IsLiveDialogObject(const void* object) { return IsLive(const_cast<void*>(object)); }

}  // namespace glavro
