//===- new_goods_dialog_test.cpp - ufun2 ----------------------------------===//
//
// The warehouse name beside the number in the new-goods dialog: the host's
// name cut to its field and nothing after it touched, "Brak nazwy" for a
// number without one, a refresh only when the text changes, and ufun2's
// answers to each event.
//
//===----------------------------------------------------------------------===//
#include <cstring>
#include <string>
#include <vector>

#include "config/KonfiguracjaCennikow.h"
#include "import/CImpVelmoranCen.h"
#include "unit/dialog_fixture.h"
#include "unit/table_files.h"

namespace {

namespace dlg = sdk::dialog;

const std::string kForty = "Magazyn centralny przy ulicy Dlugiej 123";  // 40 characters
const std::string kBladDysku = MessageBoxShown("Błąd operacji dyskowej w ufun2!");

// A probe whose every event the command object's ufun2 answers; the
// answers kept in order.
struct Ufun2Probe {
    Ufun2Probe() {
        probe.answer = [this](int, int id, int kind) {
            int a = object.ufun2(id, kind);
            answers.push_back(a);
            return a;
        };
    }
    Ufun2Probe(const Ufun2Probe&) = delete;
    Ufun2Probe& operator=(const Ufun2Probe&) = delete;
    Probe probe;
    CImpVelmoranCen object;
    std::vector<int> answers;
};

class NewGoodsDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_EQ(kForty.size(), 40u);
        tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep"), tables::Warehouse(2, ""),
                                           tables::Warehouse(3, kForty), tables::Warehouse(4, kForty.substr(0, 16)),
                                           tables::Warehouse(11, "Sklep"), tables::Warehouse(12, "Hurt")});
    }
    // The command object with its new-goods block set, the fields after the
    // name holding values that must stay.
    static void Prepare(CImpVelmoranCen& o, std::int16_t number, const std::string& name) {
        std::memset(&o.Konfiguracja, 0, sizeof o.Konfiguracja);
        o.Konfiguracja.magNowych = number;
        std::memset(o.Konfiguracja.nazwaMagNowych, 'q', sizeof o.Konfiguracja.nazwaMagNowych);
        std::memcpy(o.Konfiguracja.nazwaMagNowych, name.c_str(),
                    std::min(name.size() + 1, sizeof o.Konfiguracja.nazwaMagNowych));
        o.Konfiguracja.grupaNowych = 0x1234;
        o.Konfiguracja.kategoriaNowych = 0x5678;
    }
    static std::string Field(const CImpVelmoranCen& o) {
        return std::string(o.Konfiguracja.nazwaMagNowych, sizeof o.Konfiguracja.nazwaMagNowych);
    }
    static std::string Padded(const std::string& name) { return name + std::string(17 - name.size(), '\0'); }
};

TEST_F(NewGoodsDialogTest, NameBesideTheNumber) {
    struct Case {
        const char* number;
        std::string name;
    } cases[] = {
        {"1", "Sklep"},
        {"2", "Brak nazwy"},          // a warehouse with an empty name
        {"9", "Brak nazwy"},          // no such warehouse
        {"3", kForty.substr(0, 16)},  // cut to the field
        {"4", kForty.substr(0, 16)},  // exactly the field
        {"-1", "Brak nazwy"},         // numbers outside the host's range
        {"1000", "Brak nazwy"},
        {"32767", "Brak nazwy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Keys(std::string("Tab \"") + c.number + "\" F12");
        CImpVelmoranCen o;
        Prepare(o, 0, std::string(17, 'q'));  // no NUL in the field at all
        EXPECT_EQ(o.ObsluzZdarzenie(0x4400, 1), -2);
        EXPECT_EQ(o.Konfiguracja.magNowych, std::atoi(c.number));
        EXPECT_EQ(Field(o), Padded(c.name));
        EXPECT_EQ(o.Konfiguracja.grupaNowych, 0x1234) << "grupaNowych at 122 is never touched";
        EXPECT_EQ(o.Konfiguracja.kategoriaNowych, 0x5678);
    }
}

TEST_F(NewGoodsDialogTest, RefreshOnlyWhenTheTextChanges) {
    struct Case {
        std::int16_t number;
        std::string name;
        const char* keys;
        int refreshes;
        std::string after;
    } cases[] = {
        // The same name again, for 11 as for 1: no refresh; then 0, 1 and 12 change it.
        {1, "Sklep", "Tab \"1\" Backspace Backspace \"12\" F12", 3, "Hurt"},
        {1, "Sklep", "Tab \"1\" F12", 0, "Sklep"},
        // A long name, already there cut: the same warehouse asks for nothing.
        {3, kForty.substr(0, 16), "Tab Tab F12", 0, kForty.substr(0, 16)},
        // Shown with a stale name: up to date in the first drawing already.
        {12, "Sklep", "F12", 0, "Hurt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        testhost::Api().clear_transcript();
        Keys(c.keys);
        CImpVelmoranCen o;
        Prepare(o, c.number, c.name);
        o.ObsluzZdarzenie(0x4400, 1);
        EXPECT_EQ(Occurrences(Transcript(), "[dialog 20082] Nowe towary (refreshed)"), c.refreshes) << Transcript();
        EXPECT_EQ(std::string(o.Konfiguracja.nazwaMagNowych), c.after);
        const std::string first = Transcript().substr(Transcript().find("[dialog 20082]"));
        EXPECT_NE(first.substr(0, first.find("[end of dialog")).find(" " + c.after + " "), std::string::npos)
            << Transcript();
    }
}

TEST_F(NewGoodsDialogTest, AnswersToEachEvent) {
    Keys("Space Tab \"2\" F12");
    Ufun2Probe u;
    KonfiguracjaCennikow k{};
    RunWithBinding(u.probe, dlg::kNewGoods, reinterpret_cast<char*>(&k) + 101, pozycja::user_function_dispatcher);
    const std::vector<SeenEvent> events = {
        {3, dlg::kNewGoods, -2}, {3, 0x4104, 0}, {3, 0x4103, 2}, {3, 0x4103, 0}, {3, dlg::kOk, 1}};
    EXPECT_EQ(u.probe.events, events);
    EXPECT_EQ(u.answers, (std::vector<int>{-2, -2, 0, -2, 0}));
    EXPECT_STREQ(k.nazwaMagNowych, "Brak nazwy");  // warehouse 2 has an empty name
    // Kinds other than 0 and -2 do nothing, inside a dialog or not.
    for (int kind : {1, 2, -1, 3})
        EXPECT_EQ(u.object.ufun2(0x4103, kind), 0) << kind;
}

TEST_F(NewGoodsDialogTest, NoWarehouseBufferIsReportedAndTheFieldLeftAlone) {
    Set("record-length.48", "0");
    Keys("Tab \"1\" F12");
    Ufun2Probe u;
    KonfiguracjaCennikow k{};
    std::strcpy(k.nazwaMagNowych, "stara");
    RunWithBinding(u.probe, dlg::kNewGoods, reinterpret_cast<char*>(&k) + 101, pozycja::user_function_dispatcher);
    EXPECT_EQ(u.answers, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(Occurrences(Transcript(), kBladDysku), 2) << Transcript();
    EXPECT_STREQ(k.nazwaMagNowych, "stara");
    EXPECT_EQ(k.magNowych, 1);
}

TEST_F(NewGoodsDialogTest, ControlsTheDialogLacksLeaveEverything) {
    // The configuration dialog has a field 0x4102 but no number field 0x4103.
    Keys("F12");
    Ufun2Probe u;
    KonfiguracjaCennikow k{};
    std::strcpy(k.katalog, "C:\\ceny");
    RunWithBinding(u.probe, dlg::kConfiguration, &k, pozycja::user_function_dispatcher);
    EXPECT_EQ(u.answers, (std::vector<int>{-2, 0}));
    EXPECT_STREQ(k.katalog, "C:\\ceny");
    // And with no dialog at all.
    EXPECT_EQ(u.object.ufun2(0x4103, 0), -2);
    EXPECT_EQ(u.object.ufun2(0x4103, -2), -2);
}

}  // namespace
