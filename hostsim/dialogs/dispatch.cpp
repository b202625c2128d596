//===- dispatch.cpp - Dispatch bindings of the dialogs --------------------===//
//
// dispatch_binding_create builds the binding in the caller's 16 bytes: the
// host's virtual table at 0, the object at 4, the dispatcher at 8 and a mark
// at 12. Its second virtual operation yields the call-back value, which is
// the binding's own address. The host keeps its live bindings, so a value or
// a destruction of something that is no binding is caught.
//
// The dispatchers are the host's exported entries 20936 and 20928; the engine
// calls them through those entries (so an injected failure reaches them) and
// they call the object's second or fourth virtual operation.
//
//===----------------------------------------------------------------------===//
#include "hostsim/dialogs/dispatch.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "hostsim/core/host.h"
#include "hostsim/core/live_objects.h"
#include "hostsim/core/memory.h"
#include "hostsim/core/registry.h"
#include "hostsim/dialogs/wdialog.h"
#include "sdk/dialogs.h"
#include "sdk/wdialogbase.h"

extern "C" void GlavroEntry_103();  // user_function_dispatcher
extern "C" void GlavroEntry_104();  // event_handler_dispatcher

namespace glavro {
namespace {

constexpr std::uint32_t kMark = 0x42505344;  // "DSPB"

struct Binding {
    void* const* vtable;
    void* object;
    void* dispatcher;
    std::uint32_t mark;
};
static_assert(sizeof(Binding) == sdk::kDispatchBindingSize);

// Bindings by their storage, with their serials.
LiveObjects<const void*, std::uint32_t> g_live([](const void* const&, const std::uint32_t& serial) {
    return "[host] leak: dispatch binding " + std::to_string(serial) + " was never destroyed";
});
LiveObjectHooks<g_live> g_live_hooks;

bool IsLiveBinding(const void* b) { return b && g_live.Has(b) && static_cast<const Binding*>(b)->mark == kMark; }

void* HandlerEntry() { return reinterpret_cast<void*>(&GlavroEntry_104); }
void* UserFunctionEntry() { return reinterpret_cast<void*>(&GlavroEntry_103); }

void GLAVRO_THISCALL BindingSlot0(void*, unsigned) { HostFault("dispatch binding: call of its slot 0"); }

void* GLAVRO_THISCALL CallbackValue(void* self) {
    if (!IsLiveBinding(self)) {
        HostFault("dispatch binding: call-back value of something that is no live binding");
        return nullptr;
    }
    return self;
}

void* const kTable[] = {reinterpret_cast<void*>(&BindingSlot0), reinterpret_cast<void*>(&CallbackValue)};
static_assert(sdk::dispatch::kCallbackValueSlot == 1);

void* dispatch_binding_create(void* storage, void* object, void* dispatcher) {
    if (!storage) {
        Show("[host] dispatch_binding_create: no storage for the binding");
        return nullptr;
    }
    if (dispatcher != HandlerEntry() && dispatcher != UserFunctionEntry()) {
        Show("[host] dispatch_binding_create: the dispatcher is not one of the host's (20936, 20928)");
        return nullptr;
    }
    if (!IsLiveDialogObject(object)) {
        Show("[host] dispatch_binding_create: the object is not a constructed WDialogBase");
        return nullptr;
    }
    if (g_live.Has(storage))
        HostFault("dispatch_binding_create over a binding that was never destroyed");
    auto* b = static_cast<Binding*>(storage);
    *b = Binding{kTable, object, dispatcher, kMark};
    g_live[storage] = static_cast<std::uint32_t>(g_live.NextSerial());
    return storage;
}

void dispatch_binding_destroy(void* binding) {
    if (!IsLiveBinding(binding)) {
        HostFault("dispatch_binding_destroy of something that is no live binding (or a second time)");
        return;
    }
    g_live.Erase(binding);
    std::memset(binding, 0, sizeof(Binding));
}

using Handler = int(GLAVRO_THISCALL*)(void*, int, int);

int CallSlot(void* object, int slot, int id, int kind, const char* who) {
    if (!IsLiveDialogObject(object)) {
        HostFault(std::string(who) + ": the object is not a constructed WDialogBase");
        return 0;
    }
    void* const* vtable = *static_cast<void* const* const*>(object);
    return reinterpret_cast<Handler>(vtable[slot])(object, id, kind);
}

int event_handler_dispatcher(void* object, int id, int kind) {
    return CallSlot(object, sdk::kEventHandlerSlot, id, kind, "event_handler_dispatcher");
}

int user_function_dispatcher(void* object, int id, int kind) {
    return CallSlot(object, sdk::kUserFunctionSlot, id, kind, "user_function_dispatcher");
}

GLAVRO_PROVIDE(dispatch_binding_create, dispatch_binding_create);
GLAVRO_PROVIDE(dispatch_binding_destroy, dispatch_binding_destroy);
GLAVRO_PROVIDE(event_handler_dispatcher, event_handler_dispatcher);
GLAVRO_PROVIDE(user_function_dispatcher, user_function_dispatcher);

}  // namespace

bool FindCallback(const void* value, CallbackTarget& target) {
    if (!IsLiveBinding(value))
        return false;
    auto* b = static_cast<const Binding*>(value);
    target = CallbackTarget{b->object, b->dispatcher};
    return true;
}

int RaiseEvent(const CallbackTarget& target, int id, int kind) {
    using Dispatcher = int (*)(void*, int, int);
    return reinterpret_cast<Dispatcher>(target.dispatcher)(target.object, id, kind);
}

}  // namespace glavro
