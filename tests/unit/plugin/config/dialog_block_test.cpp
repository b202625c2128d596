//===- dialog_block_test.cpp - The plug-in's template block ---------------===//
//
// The block byte for byte: walked by its own sizes, then every record against
// the dialogs as they are laid down (kinds, ids, flags, keys, places, caption
// bytes, parameter words), and the data slices against the record's fields.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/KonfiguracjaCennikow.h"
#include "config/SzablonyDialogow.h"
#include "hostsim/dialogs/dialog_templates.h"
#include "sdk/dialogs.h"
#include "sdk/mazovia.h"

namespace {

namespace dlg = sdk::dialog;
using glavro::dialogs::Kind;

// Checks the plug-in's dialog template block in two ways: by offsets worked out here from its raw
// bytes, and through ReadBlock, whose dialogs are compared with hand-written tables and with the
// layout of KonfiguracjaCennikow. Word and Long read the block's little-endian values; the walk
// builds on them through RecordLength and so doesn't lean on the parser. The other tests take
// their dialogs from Dialogs and assert that two came back before indexing them.
std::uint16_t Word(std::size_t at) {
    return static_cast<std::uint16_t>(SzablonyDialogow[at] | (SzablonyDialogow[at + 1] << 8));
}
// The low word comes first: bytes 00 00 01 00 give 0x00010000. The cast makes the high word
// unsigned 32-bit before the shift, which would otherwise work on a signed int.
std::uint32_t Long(std::size_t at) { return Word(at) | (static_cast<std::uint32_t>(Word(at + 2)) << 16); }

// A record's length read from its own bytes: an edit field by its length
// word, any other by its caption's NUL.
std::size_t RecordLength(std::size_t at) {
    // The length word leaves out five bytes of its record, so 38 means 43 bytes. The caption rule
    // can't serve here: bytes 20 to 31 of an edit field are zero, so it would answer 21.
    if (Word(at) == dlg::kEditField)
        return Word(at + 2) + 5u;
    // Twenty fixed bytes, the caption and its NUL. The OK button of the new-goods dialog has a
    // caption of 8 bytes, control bytes included, and so takes 20 + 8 + 1 = 29.
    return 20 + std::strlen(reinterpret_cast<const char*>(SzablonyDialogow + at + 20)) + 1;
}

TEST(DialogBlock, WalkByItsOwnSizesReachesEachDialogAndTheEnd) {
    // The leading length covers the dialog records alone, neither itself nor the closing zero
    // word; hence 4 more to reach the end and 2 more for the whole size.
    const std::size_t end = 4 + Long(0);
    EXPECT_EQ(RozmiarSzablonowDialogow, end + 2);
    EXPECT_EQ(Word(end), 0) << "the block closes with a 16-bit zero";
    // The count a record states beside the number of controls found in it, kept until the number
    // of dialogs has been asserted.
    struct Seen {
        int id;
        int count;
        int walked;
    };
    std::vector<Seen> seen;
    std::size_t p = 4;
    while (p < end) {
        // The size word leaves out itself and the count word after it, which together make the 4.
        const std::size_t record_end = p + 4 + Word(p);
        const int count = Word(p + 2);
        std::size_t q = p + 4;
        EXPECT_EQ(Word(q), dlg::kFrame) << "a dialog record begins with its frame";
        const int id = Word(q + 2);
        q += RecordLength(q);
        int walked = 0;
        // Each record is at least 5 bytes long, so the loop ends even on wrong lengths; an
        // overshoot stays in q and fails the comparison after it.
        while (q < record_end) {
            q += RecordLength(q);
            ++walked;
        }
        EXPECT_EQ(q, record_end) << "dialog " << id << ": the last control ends where the record says";
        seen.push_back({id, count, walked});
        // The next dialog is reached by this record's own size, not by q, so a wrong control
        // length here doesn't shift the dialogs that follow.
        p = record_end;
    }
    EXPECT_EQ(p, end) << "the last dialog ends where the first four bytes say";
    // Fatal, because both entries are indexed below.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, dlg::kConfiguration);
    EXPECT_EQ(seen[1].id, dlg::kNewGoods);
    for (const Seen& s : seen)
        EXPECT_EQ(s.count, s.walked) << "dialog " << s.id << ": its count is the records after its frame";
    EXPECT_EQ(seen[0].count, 8);
    EXPECT_EQ(seen[1].count, 10);
}

// One control as it should come out of the parser. Rows are filled by position, so the order of
// the members matters, and they stand in the order of the records after the frame. Rows of kind
// kCodeField leave the parameters empty too.
struct Expected {
    Kind kind;
    std::uint16_t id, flags, hot_key, column, row, width, height;
    std::string caption;                    // host letters with the control bytes
    std::vector<std::uint16_t> parameters;  // edit fields
};

// Captions are split into adjacent literals because a \x escape takes in every hex digit after it:
// "\x02F2" would be one escape too large for a char, and "\x01c" would be the byte 0x1C.
const std::vector<Expected>& Configuration() {
    static const std::vector<Expected> rows = {
        {Kind::kLabel,
         0x3C00,
         0,
         0,
         3,
         2,
         30,
         1,
         "\x02"
         "F2"
         "\x01"
         " Katalog z plikami cennik\xA2w",
         {}},
        {Kind::kTextField, 0x4102, 0x0400, 0, 3, 3, 48, 1, "", {100, 8, 0, 100, 1}},
        {Kind::kLabel, 0x4103, 0, 0, 3, 5, 21, 1, "Identyfikuj towary w:", {}},
        {Kind::kLabel,
         0x3D00,
         0,
         0,
         3,
         6,
         14,
         1,
         "\x02"
         "F3"
         "\x01"
         " Magazyny",
         {}},
        {Kind::kButton, 0x430E, 0x0180, 0x3D00, 17, 6, 34, 1, " ", {}},
        {Kind::kButton,
         0x5001,
         0,
         0x8600,
         2,
         8,
         10,
         1,
         "\x01"
         "c"
         "\x01"
         "\x05"
         "F12"
         "\x01"
         " OK",
         {}},
        {Kind::kButton,
         0x5002,
         0,
         0x001B,
         16,
         8,
         12,
         1,
         "\x01"
         "c"
         "\x01"
         "\x05"
         "ESC"
         "\x01"
         " Anuluj",
         {}},
        {Kind::kButton,
         0x4400,
         0x0100,
         0,
         32,
         8,
         18,
         1,
         "\x01"
         "c"
         "\x01"
         "\x05"
         "F10"
         "\x01"
         " Nowe towary",
         {}},
    };
    return rows;
}

// The two labels at column 1000, row 1000 lie far outside this 71 by 9 dialog, yet they are
// records like the others and count towards its ten. In the captions with tildes, the marked
// letter is the row's hot key: ~g~ goes with 'G'.
const std::vector<Expected>& NewGoods() {
    static const std::vector<Expected> rows = {
        {Kind::kLabel, 0xFFFF, 0x0800, 0, 1000, 1000, 1, 1, "", {}},
        {Kind::kCheckBox, 0x4104, 0, 'N', 2, 2, 40, 1, "Dopisz ~n~ierozpoznane towary do mag:", {}},
        {Kind::kLabel, 0xFFFF, 0x0800, 0, 1000, 1000, 1, 1, "", {}},
        {Kind::kNumberField, 0x4103, 0x0520, 0, 43, 2, 6, 1, "", {6, 1, 0, 0, 0, 100}},
        {Kind::kTextField, 0x4102, 0x0002, 0, 50, 2, 18, 1, "", {16, 0x88, 0, 16, 1}},
        {Kind::kLabel,
         0x4105,
         0,
         'G',
         3,
         3,
         40,
         1,
         sdk::mazovia("Domyślna ~g~rupa towarowa nowych towarów:").c_str(),
         {}},
        {Kind::kCodeField, 0x4305, 0x0510, 0, 43, 3, 25, 1, "", {}},
        {Kind::kLabel, 0x4106, 0, 'K', 3, 4, 40, 1, sdk::mazovia("Domyślna ~k~ategoria nowych towarów:").c_str(), {}},
        {Kind::kCodeField, 0x4306, 0x0510, 0, 43, 4, 25, 1, "", {}},
        {Kind::kButton,
         0x5001,
         0,
         0x8600,
         30,
         6,
         10,
         1,
         "\x05"
         "F12"
         "\x01"
         " OK",
         {}},
    };
    return rows;
}

// A gtest ASSERT can't be used in a function that returns a value, so a refusal by ReadBlock is
// only noted here and the callers check the number of dialogs themselves.
std::vector<glavro::dialogs::Dialog> Dialogs() {
    std::vector<glavro::dialogs::Dialog> d;
    std::string why = glavro::dialogs::ReadBlock(SzablonyDialogow, RozmiarSzablonowDialogow, d);
    EXPECT_EQ(why, "");
    return d;
}

TEST(DialogBlock, EveryRecordAsTheDialogsLayItDown) {
    auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    struct Frame {
        int id;
        std::uint16_t width, height;
        std::string title;
        // A reference is enough, since the row tables are function-local statics that outlive the
        // test.
        const std::vector<Expected>& rows;
    } frames[] = {
        {dlg::kConfiguration, 54, 11, "Konfiguracja", Configuration()},
        {dlg::kNewGoods, 71, 9, "Nowe towary", NewGoods()},
    };
    for (std::size_t n = 0; n < 2; ++n) {
        const auto& d = dialogs[n];
        const Frame& f = frames[n];
        SCOPED_TRACE("dialog " + std::to_string(f.id));
        EXPECT_EQ(d.id, f.id);
        EXPECT_EQ(d.width, f.width);
        EXPECT_EQ(d.height, f.height);
        EXPECT_EQ(d.column, 0);
        EXPECT_EQ(d.row, 0);
        EXPECT_EQ(d.title, f.title);
        // The frame's flags, hot key and extra value are 0.
        const std::size_t frame = d.record_offset + 4;
        EXPECT_EQ(Word(frame + 4), 0);
        EXPECT_EQ(Word(frame + 6), 0);
        EXPECT_EQ(Long(frame + 16), 0u);
        // Fatal, so that the loop can't run past the shorter of the two lists.
        ASSERT_EQ(d.controls.size(), f.rows.size());
        for (std::size_t i = 0; i < f.rows.size(); ++i) {
            const auto& c = d.controls[i];
            const Expected& e = f.rows[i];
            SCOPED_TRACE("control " + std::to_string(i + 1));
            EXPECT_EQ(c.kind, e.kind);
            EXPECT_EQ(c.id, e.id);
            EXPECT_EQ(c.flags, e.flags);
            EXPECT_EQ(c.hot_key, e.hot_key);
            EXPECT_EQ(c.column, e.column);
            EXPECT_EQ(c.row, e.row);
            EXPECT_EQ(c.width, e.width);
            EXPECT_EQ(c.height, e.height);
            EXPECT_EQ(c.caption, e.caption);
            EXPECT_EQ(c.parameters, e.parameters);
            // Check boxes alone carry an extra value, with low word 0 and high word 1.
            EXPECT_EQ(c.extra, c.kind == Kind::kCheckBox ? 0x00010000u : 0u);
        }
    }
}

TEST(DialogBlock, EditFieldRecordsWordByWord) {
    auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    // Both indexes count from 0, the control's without the frame: {1, 3} is the number field
    // 0x4103. The sizes fit 32 bytes, the parameter words and a closing zero: 32 + 2 * 5 + 1 = 43,
    // and 45 with six parameters.
    struct Case {
        std::size_t dialog, control;
        std::uint16_t length_less_5;
        std::size_t size;
    } cases[] = {{0, 1, 38, 43}, {1, 3, 40, 45}, {1, 4, 38, 43}};
    for (const Case& c : cases) {
        const auto& rec = dialogs[c.dialog].controls[c.control];
        SCOPED_TRACE("edit field " + std::to_string(rec.id));
        const std::size_t at = rec.record_offset;
        EXPECT_EQ(rec.record_size, c.size);
        EXPECT_EQ(Word(at), 5);
        // The same 5 that RecordLength adds back.
        EXPECT_EQ(Word(at + 2), c.length_less_5);
        EXPECT_EQ(Word(at + 4), 5);
        EXPECT_EQ(Word(at + 6), rec.id);
        for (std::size_t z = 20; z < 32; ++z)
            EXPECT_EQ(SzablonyDialogow[at + z], 0) << "byte " << z;
        EXPECT_EQ(SzablonyDialogow[at + c.size - 1], 0) << "the closing zero byte";
    }
}

TEST(DialogBlock, DataSlicesAreTheRecordsFields) {
    auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    KonfiguracjaCennikow k{};
    // The distance of a field from the start of the record, in bytes. Only addresses are used, so
    // the contents of k don't matter.
    auto at = [&](const void* field) {
        return static_cast<int>(static_cast<const char*>(field) - reinterpret_cast<const char*>(&k));
    };
    // The new-goods dialog counts its offsets from its own block, which starts at byte 101 of the
    // record, so 101 is taken off: grupaNowych at 122 becomes 21.
    struct Slice {
        std::size_t dialog, control;
        int offset, size;
    } slices[] = {
        {0, 1, at(&k.katalog), sizeof k.katalog}, {1, 1, at(&k.dopiszNowe) - 101, 2},
        {1, 3, at(&k.magNowych) - 101, 2},        {1, 4, at(&k.nazwaMagNowych) - 101, sizeof k.nazwaMagNowych},
        {1, 6, at(&k.grupaNowych) - 101, 2},      {1, 8, at(&k.kategoriaNowych) - 101, 2},
    };
    // Sums the bytes of the listed controls: 101 for katalog, then 2 + 2 + 17 + 2 + 2 = 25. A
    // further control taking data would push the dialogs' totals above this sum.
    int bound = 0;
    for (const Slice& s : slices) {
        const auto& c = dialogs[s.dialog].controls[s.control];
        SCOPED_TRACE("control " + std::to_string(c.id));
        EXPECT_EQ(c.data_offset, s.offset);
        EXPECT_EQ(c.data_size, s.size);
        bound += c.data_size;
    }
    EXPECT_EQ(dialogs[0].data_size, 101);
    EXPECT_EQ(dialogs[1].data_size, 25) << "the new-goods block is bytes 101 to 125";
    EXPECT_EQ(bound, dialogs[0].data_size + dialogs[1].data_size) << "no other control takes data";
}

}  // namespace
