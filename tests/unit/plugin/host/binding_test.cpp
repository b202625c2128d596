//===- binding_test.cpp - Binding by ordinal ------------------------------===//
//
// Binding by ordinal: the eager pass, the missing-service record, the entry
// forms and the module name.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "unit/host_fixture.h"

namespace {

HMODULE Host() { return GetModuleHandleA("GLAVRO"); }

using BindingTest = HostTest;

TEST_F(BindingTest, FullHostBindsEveryEntryToItsOrdinal) {
    EXPECT_EQ(BrakujaceFunkcje.LiczbaBrakujacych, 0u);
    for (int i = 0; i < sdk::kServiceCount; ++i) {
        void* expected =
            reinterpret_cast<void*>(GetProcAddress(Host(), MAKEINTRESOURCEA(TablicaFunkcjiHosta[i].numer)));
        ASSERT_NE(expected, nullptr) << "position " << i;
        EXPECT_EQ(TablicaFunkcjiHosta[i].cel, expected) << "position " << i;
    }
    for (auto n : BrakujaceFunkcje.NumeryBrakujacych)
        EXPECT_EQ(n, 0);
}

TEST_F(BindingTest, OrdinalsAreAllDifferent) {
    for (int i = 0; i < sdk::kServiceCount; ++i)
        for (int j = i + 1; j < sdk::kServiceCount; ++j)
            ASSERT_NE(TablicaFunkcjiHosta[i].numer, TablicaFunkcjiHosta[j].numer) << i << " and " << j;
}

TEST_F(BindingTest, MissingOrdinalsAreRecordedInTableOrder) {
    struct Variant {
        const char* name;
        std::vector<std::uint16_t> lacking;
    };
    const Variant variants[] = {
#define HOST_VARIANT(name, ...) {#name, {__VA_ARGS__}},
#include "hostsim/core/host_variants.inc"
    };
    ASSERT_GE(std::size(variants), 1u);
    for (const Variant& v : variants) {
        // The record holds the first eight in the order of the table, places
        // beyond the count zero.
        std::vector<std::uint16_t> in_table_order;
        for (int i = 0; i < sdk::kServiceCount; ++i)
            if (std::count(v.lacking.begin(), v.lacking.end(), TablicaFunkcjiHosta[i].numer) > 0)
                in_table_order.push_back(TablicaFunkcjiHosta[i].numer);
        ASSERT_EQ(in_table_order.size(), v.lacking.size()) << v.name << " lacks an ordinal no service has";
        std::uint16_t recorded[8] = {};
        std::copy_n(in_table_order.begin(), std::min<std::size_t>(8, in_table_order.size()), recorded);

        UseVariant(v.name);
        EXPECT_EQ(BrakujaceFunkcje.LiczbaBrakujacych, v.lacking.size()) << v.name;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(BrakujaceFunkcje.NumeryBrakujacych[i], recorded[i]) << v.name << " " << i;
        for (int i = 0; i < sdk::kServiceCount; ++i) {
            bool missing = std::count(v.lacking.begin(), v.lacking.end(), TablicaFunkcjiHosta[i].numer) > 0;
            EXPECT_EQ(TablicaFunkcjiHosta[i].cel == nullptr, missing) << v.name << " position " << i;
        }
    }
}

TEST_F(BindingTest, CallThroughEmptyEntryAnswersTheFailureValue) {
    UseVariant("lacks3");
    // message_box, path_append and host_state_flags are missing from this host.
    EXPECT_EQ(message_box("t", "x", 1), 0);
    char path[16] = "a";
    EXPECT_EQ(path_append(path, "b"), nullptr);
    EXPECT_STREQ(path, "a");
    EXPECT_EQ(host_state_flags(), 0u);
    // The jump-through entry of an empty position answers the failure too.
    using Box = int (*)(const char*, const char*, int);
    auto jump = reinterpret_cast<Box>(AdresPrzejscia(pozycja::message_box));
    EXPECT_EQ(jump("t", "x", 1), 0);
    // A lazy entry that finds nothing counts the ordinal and answers failure.
    TablicaFunkcjiHosta[pozycja::message_box].cel = AdresLeniwegoWejscia(pozycja::message_box);
    EXPECT_EQ(message_box("t", "x", 1), 0);
    EXPECT_EQ(BrakujaceFunkcje.LiczbaBrakujacych, 4u);
    EXPECT_EQ(TablicaFunkcjiHosta[pozycja::message_box].cel, nullptr);
}

TEST_F(BindingTest, MemberEntriesAnswerTheirFormsFailureOnBothSides) {
    // The members take their object in ECX and nothing on the stack: a failure
    // answer of another convention would answer a stray word, or leave the
    // stack unbalanced.
    using Operation = int(__attribute__((thiscall))*)(void*);
    using Constructor = void*(__attribute__((thiscall))*)(void*);
    using Destructor = void(__attribute__((thiscall))*)(void*);
    alignas(8) unsigned char object[sdk::kWDialogBaseSize] = {};
    struct Case {
        int position;
        const char* service;
    } cases[] = {
        {pozycja::wdialog_op_20958, "wdialog_op_20958"},
        {pozycja::wdialog_op_24004, "wdialog_op_24004"},
        {pozycja::wdialog_constructor, "wdialog_constructor"},
        {pozycja::wdialog_destructor, "wdialog_destructor"},
    };
    for (const Case& c : cases) {
        // The plug-in's empty entry, and the host's entry with the failure armed.
        void* bound = TablicaFunkcjiHosta[c.position].cel;
        TablicaFunkcjiHosta[c.position].cel = nullptr;
        Fail(std::string(c.service) + ":1:1");
        void* host =
            reinterpret_cast<void*>(GetProcAddress(Host(), MAKEINTRESOURCEA(TablicaFunkcjiHosta[c.position].numer)));
        for (void* entry : {AdresPrzejscia(c.position), host}) {
            if (c.position == pozycja::wdialog_constructor)
                EXPECT_EQ(reinterpret_cast<Constructor>(entry)(object), object) << c.service;
            else if (c.position == pozycja::wdialog_destructor)
                reinterpret_cast<Destructor>(entry)(object);
            else
                EXPECT_EQ(reinterpret_cast<Operation>(entry)(object), 0) << c.service;
        }
        TablicaFunkcjiHosta[c.position].cel = bound;
        testhost::Api().clear_failures();
    }
    // Nothing ran: the object was never constructed, and no host object was touched.
    EXPECT_EQ(std::count(std::begin(object), std::end(object), 0), sdk::kWDialogBaseSize);
    EXPECT_EQ(testhost::Api().heap_faults(), 0);
}

TEST_F(BindingTest, LazyEntryBindsAndPassesTheArgumentsOn) {
    void* bound = TablicaFunkcjiHosta[pozycja::convert_letters].cel;
    TablicaFunkcjiHosta[pozycja::convert_letters].cel = AdresLeniwegoWejscia(pozycja::convert_letters);
    char text[] = "\x86\x9c";  // ą Ł in the host's letters
    char* answer = convert_letters(text, text, sdk::kLettersHost, sdk::kLettersPriceFile);
    EXPECT_EQ(answer, text);
    EXPECT_STREQ(text, "\xB9\xA3");
    EXPECT_EQ(TablicaFunkcjiHosta[pozycja::convert_letters].cel, bound);
    EXPECT_EQ(BrakujaceFunkcje.LiczbaBrakujacych, 0u);
}

TEST_F(BindingTest, LazyEntryKeepsTheObjectRegisterOfAMemberCall) {
    // The host checks the object in ECX of its inherited operations; a lazy
    // entry that lost ECX would make it see a foreign object (a heap fault).
    CImpVelmoranCen obiekt;
    TablicaFunkcjiHosta[pozycja::wdialog_op_20958].cel = AdresLeniwegoWejscia(pozycja::wdialog_op_20958);
    using Operacja = int(__attribute__((thiscall))*)(void*);
    auto slot2 = reinterpret_cast<Operacja>((*reinterpret_cast<void* const* const*>(&obiekt))[2]);
    EXPECT_EQ(slot2(&obiekt), sdk::kInheritedSlot2);
    EXPECT_NE(TablicaFunkcjiHosta[pozycja::wdialog_op_20958].cel, AdresLeniwegoWejscia(pozycja::wdialog_op_20958));
    EXPECT_EQ(testhost::Api().heap_faults(), 0);
}

TEST_F(BindingTest, JumpThroughLeadsToTheBoundFunction) {
    using Convert = char* (*)(char*, const char*, int, int);
    auto jump = reinterpret_cast<Convert>(AdresPrzejscia(pozycja::convert_letters));
    char text[] = "\xB9";
    EXPECT_EQ(jump(text, text, sdk::kLettersPriceFile, sdk::kLettersHost), text);
    EXPECT_STREQ(text, "\x86");
}

TEST_F(BindingTest, LookupByNameIsNotCounted) {
    void* entry = reinterpret_cast<void*>(1);
    EXPECT_EQ(PobierzFunkcjeHosta("no_such_service", &entry), nullptr);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(BrakujaceFunkcje.LiczbaBrakujacych, 0u);
    EXPECT_NE(PobierzFunkcjeHosta("GlavroControl", &entry), nullptr);
    EXPECT_NE(entry, nullptr);
}

TEST_F(BindingTest, HookKeepsIdentityAndFindsTheMainModule) {
    EXPECT_EQ(ModulGlowny, Host());
    EXPECT_EQ(UchwytModulu, GetModuleHandleA(nullptr));
    EXPECT_STREQ(NazwaModulu, "unit_tests.exe");
    EXPECT_EQ(reinterpret_cast<void*>(host_callback),
              reinterpret_cast<void*>(GetProcAddress(Host(), MAKEINTRESOURCEA(sdk::kHostCallbackOrdinal))));
    // Other events answer 1 and change nothing.
    void* before = UchwytModulu;
    EXPECT_EQ(ZnajdzModulGlowny(reinterpret_cast<void*>(0x1234), DLL_PROCESS_DETACH, nullptr), 1);
    EXPECT_EQ(ZnajdzModulGlowny(reinterpret_cast<void*>(0x1234), DLL_THREAD_ATTACH, nullptr), 1);
    EXPECT_EQ(UchwytModulu, before);
}

TEST(ModuleName, TakesTheTextAfterTheLastSeparators) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"X:\\A\\B/VelmoranCenniki.dll", "VelmoranCenniki.dll"},
        {"VelmoranCenniki.dll", "VelmoranCenniki.dll"},
        {"C:\\Program\\Glavro\\VelmoranCenniki.dll", "VelmoranCenniki.dll"},
        {"a/b/c.dll", "c.dll"},
        {"X:/A\\B\\c.dll", "c.dll"},
        {"C:\\dir\\", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(WyluskajNazwePliku(c.path), c.name) << c.path;
}

}  // namespace
