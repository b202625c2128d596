//===- command_object_test.cpp - The command object -----------------------===//
//
// The command object: its virtual table as the host calls it, construction
// and destruction over the host's base, the document and its item list.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "unit/host_fixture.h"

// Watches the releases of object memory, so that the deleting slot can be
// seen to hand back exactly its object.
namespace {
// Drives the command object both through its C++ methods and as the host does, by calling raw
// entries of its virtual table, and judges the outcome by the simulated host's records: live
// blocks, heap faults and the transcript. The replaced operator delete leaves the last released
// address in this variable, which the deleting-slot test reads straight after its call. Refused
// allocations and a refused base constructor are armed with Fail before the step they should hit.
// ZywychObiektow stops the host to get its end report and wipes the transcript, so anything wanted
// from the transcript has to be read before it.
void* g_ostatnioZwolniony = nullptr;
}
// Replaces the global operator for the whole program, so any later delete, even a string's,
// overwrites the recorded address. Releasing with free relies on operator new taking its memory
// from malloc.
__attribute__((noinline)) void operator delete(void* p) noexcept {
    g_ostatnioZwolniony = p;
    std::free(p);
}
// The compiler may pick the sized form when the type is known, so both forms have to record.
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    g_ostatnioZwolniony = p;
    std::free(p);
}

namespace {

using Operacja = int(__attribute__((thiscall)) *)(void*);
using Zdarzenie = int(__attribute__((thiscall)) *)(void*, int, int);
using Usuwanie = void(__attribute__((thiscall)) *)(void*, unsigned);

// Reads the table pointer from the first bytes of the object, where the host's calls expect it.
void* const* Tablica(void* obiekt) { return *static_cast<void* const* const*>(obiekt); }

// The text as the transcript shows it, so that counting it counts the refused items.
const std::string kBladPamieci =
    MessageBoxShown("Błąd rezerwowania pamięci w DodajPozycjeDoDokumentu!\nOperacja niekompletna!");

// Adds the two helpers to the host fixture: a count of constructed bases and a maker of item
// lines.
class CommandObjectTest : public HostTest {
protected:
    // Objects the host still counts as constructed, from its own end report.
    int ZywychObiektow() {
        // Cleared first, so that only the lines written by stop() are counted.
        testhost::Api().clear_transcript();
        testhost::Api().stop();
        return Occurrences(Transcript(), "WDialogBase object");
    }
    // Linia(7) gives "Linia:Kod{7}\n", an item whose code is its number; the tests tell by the
    // codes which items were kept.
    static std::string Linia(int numer) { return "Linia:Kod{" + std::to_string(numer) + "}\n"; }
};

TEST_F(CommandObjectTest, VirtualTableHasOwnSlotsWhereTheHostExpectsThem) {
    CImpVelmoranCen obiekt;
    void* const* vt = Tablica(&obiekt);
    // Slot 2 and slots 4.. are the host's inherited operations, in order.
    EXPECT_EQ(reinterpret_cast<Operacja>(vt[2])(&obiekt), sdk::kInheritedSlot2);
    // The expected answers start at slot 4, so slot 4 is compared with entry 0 and slot 34 with
    // entry 30.
    for (int k = 4; k < 35; ++k)
        EXPECT_EQ(reinterpret_cast<Operacja>(vt[k])(&obiekt), sdk::kInheritedFromSlot4[k - 4]) << "slot " << k;
    // Slots 1 and 3 are the object's own (the host's pure ones would fault).
    EXPECT_EQ(reinterpret_cast<Zdarzenie>(vt[1])(&obiekt, 10, 1), 0);
    EXPECT_EQ(reinterpret_cast<Zdarzenie>(vt[3])(&obiekt, 10, 1), 0);
    EXPECT_EQ(testhost::Api().heap_faults(), 0) << Transcript();
    // None of the own slots leads into the host's module.
    HMODULE host = GetModuleHandleA("GLAVRO");
    // Slot 0 is looked at by address only: calling it would destroy the object, which the end of
    // the scope destroys again.
    for (int k : {0, 1, 3}) {
        HMODULE wlasciciel = nullptr;
        // With the from-address flag the name argument is an address inside the wanted module; the
        // other flag leaves the reference count alone, so there is nothing to release.
        ASSERT_TRUE(
            GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<const char*>(vt[k]), &wlasciciel));
        EXPECT_NE(wlasciciel, host) << "slot " << k;
    }
}

TEST_F(CommandObjectTest, DeletingSlotDestroysAndReleasesOnlyWithBitZero) {
    // Flag 0: destroyed in place, storage kept.
    alignas(CImpVelmoranCen) unsigned char miejsce[sizeof(CImpVelmoranCen)];
    auto* wMiejscu = new (miejsce) CImpVelmoranCen;
    wMiejscu->DodajPozycjeDoDokumentu("Linia:Kod{1}\n");
    // Taken with one item in the list, so the count includes the list's block and must drop by
    // one.
    int bloki = testhost::Api().live_blocks();
    EXPECT_EQ(ZywychObiektow(), 1);
    // Reset just before the call: any delete during it, of whatever address, would leave a
    // non-null value.
    g_ostatnioZwolniony = nullptr;
    reinterpret_cast<Usuwanie>(Tablica(wMiejscu)[0])(wMiejscu, 0);
    EXPECT_EQ(g_ostatnioZwolniony, nullptr);
    EXPECT_EQ(testhost::Api().live_blocks(), bloki - 1) << "the item list was not freed";
    EXPECT_EQ(ZywychObiektow(), 0);

    // Flag 1: destroyed, then its memory handed back.
    auto* naStercie = new CImpVelmoranCen;
    naStercie->DodajPozycjeDoDokumentu("Linia:Kod{1}\n");
    EXPECT_EQ(ZywychObiektow(), 1);
    reinterpret_cast<Usuwanie>(Tablica(naStercie)[0])(naStercie, 1);
    // Compared before anything else runs, as a later delete would overwrite the address.
    EXPECT_EQ(g_ostatnioZwolniony, static_cast<void*>(naStercie));
    EXPECT_EQ(ZywychObiektow(), 0);
    EXPECT_EQ(testhost::Api().heap_faults(), 0) << Transcript();
}

TEST_F(CommandObjectTest, ConstructionStartsFromAnEmptyDocument) {
    alignas(CImpVelmoranCen) unsigned char miejsce[sizeof(CImpVelmoranCen)];
    // Filled with a non-zero pattern, so the zeros checked below must come from the construction
    // and not from fresh storage.
    std::memset(miejsce, 0xAB, sizeof miejsce);
    auto* o = new (miejsce) CImpVelmoranCen;
    const unsigned char* d = reinterpret_cast<const unsigned char*>(&o->Dokument);
    for (std::size_t i = 0; i < sizeof o->Dokument; ++i)
        ASSERT_EQ(d[i], 0) << "byte " << i;
    EXPECT_EQ(o->PlikImportu, nullptr);
    EXPECT_EQ(reinterpret_cast<Operacja>(Tablica(o)[2])(o), sdk::kInheritedSlot2);
    // An object built in place needs its destructor called by hand; the array itself goes with the
    // scope.
    o->~CImpVelmoranCen();
    EXPECT_EQ(ZywychObiektow(), 0);
}

// Zbuduj answers the storage's own address when the host made the base and null when it didn't.
// Trying several fill bytes shows that leftovers in the storage don't sway that answer.
TEST_F(CommandObjectTest, BuildingRefusesABaseTheHostDidNotMake) {
    // Whatever the storage held before, a made base is taken.
    for (unsigned char przedtem : {0x00, 0xA5, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(przedtem));
        alignas(CImpVelmoranCen) unsigned char miejsce[sizeof(CImpVelmoranCen)];
        std::memset(miejsce, przedtem, sizeof miejsce);
        CImpVelmoranCen* o = CImpVelmoranCen::Zbuduj(miejsce);
        ASSERT_EQ(o, reinterpret_cast<CImpVelmoranCen*>(miejsce));
        EXPECT_EQ(reinterpret_cast<Operacja>(Tablica(o)[2])(o), sdk::kInheritedSlot2);
        o->~CImpVelmoranCen();
    }
    EXPECT_EQ(ZywychObiektow(), 0);
    // The count just above stopped the host, so it is started again for the refused case.
    ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
    // The host's constructor answering without making it.
    alignas(CImpVelmoranCen) unsigned char miejsce[sizeof(CImpVelmoranCen)];
    Fail("wdialog_constructor:1");
    EXPECT_EQ(CImpVelmoranCen::Zbuduj(miejsce), nullptr);
    testhost::Api().clear_failures();
    EXPECT_EQ(testhost::Api().heap_faults(), 0) << Transcript();
    // After a refusal there is no object to destroy, and the host counts none.
    EXPECT_EQ(ZywychObiektow(), 0);
}

TEST_F(CommandObjectTest, ClearingFreesTheListAndZeroesTheDocument) {
    CImpVelmoranCen o;
    int bloki = testhost::Api().live_blocks();
    o.WczytajNaglowek("TypDok:HZC_ZMIANA\n");
    // 150 items need a second growth, from 100 to 200 records, so clearing has a moved list to
    // free.
    for (int i = 1; i <= 150; ++i)
        o.DodajPozycjeDoDokumentu(Linia(i).c_str());
    // Only a non-null value, so that the reset to null can be seen.
    o.PlikImportu = &o;
    EXPECT_EQ(o.Dokument.PojemnoscPozycji, 200);
    o.WyczyscDokument();
    EXPECT_EQ(o.PlikImportu, nullptr);
    EXPECT_EQ(testhost::Api().live_blocks(), bloki);
    const unsigned char* d = reinterpret_cast<const unsigned char*>(&o.Dokument);
    for (std::size_t i = 0; i < sizeof o.Dokument; ++i)
        ASSERT_EQ(d[i], 0) << "byte " << i;
    // Clearing an empty document is harmless.
    o.WyczyscDokument();
    EXPECT_EQ(testhost::Api().heap_faults(), 0);
}

// Capacity is the number of items rounded up to a full hundred, and 0 before the first item.
TEST_F(CommandObjectTest, ListGrowsByHundredRecords) {
    CImpVelmoranCen o;
    EXPECT_EQ(o.Dokument.Pozycje, nullptr);
    EXPECT_EQ(o.Dokument.PojemnoscPozycji, 0);
    struct Krok {
        int doIlu;
        int pojemnosc;
    } kroki[] = {{1, 100}, {99, 100}, {100, 100}, {101, 200}, {200, 200}, {201, 300}};
    int dodane = 0;
    // The steps add up: dodane carries over, so the step to 101 adds one item to the hundred
    // already there, and that one triggers the growth.
    for (const Krok& k : kroki) {
        while (dodane < k.doIlu)
            o.DodajPozycjeDoDokumentu(Linia(++dodane).c_str());
        EXPECT_EQ(o.Dokument.IloscPozycji, k.doIlu);
        EXPECT_EQ(o.Dokument.PojemnoscPozycji, k.pojemnosc) << "after " << k.doIlu << " items";
    }
    // Order of the lines, every record intact after the moves of growth.
    for (int i = 0; i < dodane; ++i) {
        ASSERT_STREQ(o.Dokument.Pozycje[i].Kod, std::to_string(i + 1).c_str()) << i;
        // The lines give only Kod, yet each record must hold 33 here.
        ASSERT_EQ(o.Dokument.Pozycje[i].KodVat1, 33) << i;
    }
    EXPECT_EQ(Transcript().find("[message box"), std::string::npos) << Transcript();
}

TEST_F(CommandObjectTest, RefusedGrowthDropsExactlyThatItem) {
    CImpVelmoranCen o;
    // The first call is the allocation for item 1 and the second the growth for item 101. Only
    // that one is refused; item 102 asks again and gets room.
    Fail("mem_realloc:2");  // the growth at the 101st item
    for (int i = 1; i <= 105; ++i)
        o.DodajPozycjeDoDokumentu(Linia(i).c_str());
    EXPECT_EQ(Occurrences(Transcript(), kBladPamieci), 1) << Transcript();
    EXPECT_EQ(o.Dokument.IloscPozycji, 104);
    EXPECT_EQ(o.Dokument.PojemnoscPozycji, 200);
    EXPECT_STREQ(o.Dokument.Pozycje[99].Kod, "100");
    // The dropped item leaves no gap: 102 moves into index 100, and 105 ends at index 103 of 104
    // items.
    EXPECT_STREQ(o.Dokument.Pozycje[100].Kod, "102");
    EXPECT_STREQ(o.Dokument.Pozycje[103].Kod, "105");
}

TEST_F(CommandObjectTest, RefusedFirstAllocationLeavesTheListEmpty) {
    CImpVelmoranCen o;
    // The call to begin with and two more after it. Items 1 to 3 are dropped with a message each,
    // and item 4 becomes the first record.
    Fail("mem_realloc:1:2");  // the first three tries
    for (int i = 1; i <= 4; ++i)
        o.DodajPozycjeDoDokumentu(Linia(i).c_str());
    EXPECT_EQ(Occurrences(Transcript(), kBladPamieci), 3) << Transcript();
    ASSERT_NE(o.Dokument.Pozycje, nullptr);
    EXPECT_EQ(o.Dokument.IloscPozycji, 1);
    EXPECT_EQ(o.Dokument.PojemnoscPozycji, 100);
    EXPECT_STREQ(o.Dokument.Pozycje[0].Kod, "4");

    CImpVelmoranCen pusty;
    testhost::Api().clear_failures();
    Fail("mem_realloc");
    pusty.DodajPozycjeDoDokumentu(Linia(1).c_str());
    // A refused first allocation must leave pointer, count and capacity at zero, the state from
    // which the next item starts afresh.
    EXPECT_EQ(pusty.Dokument.Pozycje, nullptr);
    EXPECT_EQ(pusty.Dokument.IloscPozycji, 0);
    EXPECT_EQ(pusty.Dokument.PojemnoscPozycji, 0);
}

TEST_F(CommandObjectTest, DestructorFreesTheList) {
    int bloki = testhost::Api().live_blocks();
    {
        CImpVelmoranCen o;
        for (int i = 1; i <= 250; ++i)
            o.DodajPozycjeDoDokumentu(Linia(i).c_str());
        // The list stays a single block through its growths at items 1, 101 and 201.
        EXPECT_EQ(testhost::Api().live_blocks(), bloki + 1);
    }
    EXPECT_EQ(testhost::Api().live_blocks(), bloki);
    EXPECT_EQ(ZywychObiektow(), 0);
}

}  // namespace
