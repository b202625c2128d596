//===- wdialogbase.h - The host's dialog base class -------------*- C++ -*-===//
//
// The host's dialog base class as the plug-in derives from it.
//
// The host implements the constructor, the destructor and the inherited
// virtual operations; the plug-in reaches them through jump-through entries
// named like these members. The virtual table order is the host's: it calls
// the operations by position. Slot 0 is a scalar deleting destructor that
// takes a flag (one slot; a C++ virtual destructor would take two here).
//
//===----------------------------------------------------------------------===//
#pragma once
#include "host_types.h"

class WDialogBase {
public:
    WDialogBase();
    ~WDialogBase();

    virtual void UsunSkalarnie(unsigned flagi) = 0;       // slot 0, own
    virtual int ObsluzZdarzenie(int id, int rodzaj) = 0;  // slot 1, own
    virtual int Operacja_20958();                         // slot 2
    virtual int ufun2(int id, int rodzaj) = 0;            // slot 3, own
    virtual int Operacja_20960();
    virtual int Operacja_20961();
    virtual int Operacja_20962();
    virtual int Operacja_20963();
    virtual int Operacja_20964();
    virtual int Operacja_20965();
    virtual int Operacja_20966();
    virtual int Operacja_20957();
    virtual int Operacja_20948();
    virtual int Operacja_20949();
    virtual int Operacja_20950();
    virtual int Operacja_20951();
    virtual int Operacja_20952();
    virtual int Operacja_20953();
    virtual int Operacja_20954();
    virtual int Operacja_20955();
    virtual int Operacja_20956();
    virtual int Operacja_20947();
    virtual int Operacja_20938();
    virtual int Operacja_20939();
    virtual int Operacja_20940();
    virtual int Operacja_20941();
    virtual int Operacja_20942();
    virtual int Operacja_20943();
    virtual int Operacja_20944();
    virtual int Operacja_20945();
    virtual int Operacja_20946();
    virtual int Operacja_20937();
    virtual int Operacja_24002();
    virtual int Operacja_24003();
    virtual int Operacja_24004();

    WDialogBase(const WDialogBase&) = delete;
    WDialogBase& operator=(const WDialogBase&) = delete;

protected:
    unsigned char ObszarHosta[sdk::kWDialogBaseSize - 4];
};

static_assert(sizeof(WDialogBase) == sdk::kWDialogBaseSize);

// Ordinals of the inherited operations in virtual-table order from slot 4.
namespace sdk {
/// Slots the host's dispatchers call: the event handler and the user function.
constexpr int kEventHandlerSlot = 1;
constexpr int kUserFunctionSlot = 3;
constexpr int kInheritedSlot2 = 20958;
constexpr int kInheritedFromSlot4[31] = {20960, 20961, 20962, 20963, 20964, 20965, 20966, 20957, 20948, 20949, 20950,
                                         20951, 20952, 20953, 20954, 20955, 20956, 20947, 20938, 20939, 20940, 20941,
                                         20942, 20943, 20944, 20945, 20946, 20937, 24002, 24003, 24004};
}  // namespace sdk
