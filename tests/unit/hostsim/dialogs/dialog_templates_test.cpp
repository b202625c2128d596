//===- dialog_templates_test.cpp - Reading template blocks ----------------===//
//
// The host's reading of a template block refuses every malformed block with
// its reason: each case below spoils one thing of the plug-in's good block.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/SzablonyDialogow.h"
#include "hostsim/dialogs/dialog_templates.h"

namespace {

using Bytes = std::vector<unsigned char>;
using glavro::dialogs::Dialog;
using glavro::dialogs::ReadBlock;

// Stores a word low byte first, as the block keeps it: 20081, which is 0x4E71, becomes 71 4E.
// Nothing is checked, so at + 1 must lie inside b.
void SetWord(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
std::uint16_t GetWord(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(DialogTemplates, GoodBlockReadsWhole) {
    std::vector<Dialog> d;
    // An empty text means success; anything else is the reason for the refusal.
    EXPECT_EQ(ReadBlock(SzablonyDialogow, RozmiarSzablonowDialogow, d), "");
    EXPECT_EQ(d.size(), 2u);
}

TEST(DialogTemplates, MalformedBlocksAreRefusedWithTheirReason) {
    // A copy that can be changed. Reading it once unspoiled gives the offsets used below, so the
    // cases still hit their targets when a template grows or moves.
    const Bytes good(SzablonyDialogow, SzablonyDialogow + RozmiarSzablonowDialogow);
    std::vector<Dialog> layout;
    // Has to succeed before layout[0] and layout[1] are looked at.
    ASSERT_EQ(ReadBlock(good.data(), good.size(), layout), "");
    const Dialog& first = layout[0];
    const Dialog& second = layout[1];
    const std::size_t end = good.size() - 2;  // where the closing zero lies
    struct Case {
        const char* what;
        // A dialog record holds its size at 0, its count of controls at 2 and its frame at 4. A
        // control record starts with its kind, 0xFFFF for a frame, and a frame has the dialog's
        // number at 2. Lowering the second argument shortens what may be read and leaves the bytes
        // alone. In the 1 MiB case, 0x20 in the third byte of the size word makes it at least
        // 0x200000, or 2 MiB.
        std::function<void(Bytes&, std::size_t&)> spoil;  // the bytes and how many can be read
        const char* reason;
    } cases[] = {
        {"fewer bytes than the size word", [](Bytes&, std::size_t& n) { n = 3; }, "shorter than its size word"},
        {"a size word past the bytes", [](Bytes&, std::size_t& n) { n -= 1; }, "more than it holds"},
        {"a size word over 1 MiB", [](Bytes& b, std::size_t&) { b[2] = 0x20; }, "more than it holds"},
        {"no closing zero", [&](Bytes& b, std::size_t&) { b[end] = 1; }, "does not end with its 16-bit zero"},
        {"a dialog size past the block",
         [&](Bytes& b, std::size_t&) { SetWord(b, second.record_offset, GetWord(b, second.record_offset) + 2); },
         "more than the block holds"},
        {"one control counted too many", [&](Bytes& b, std::size_t&) { SetWord(b, first.record_offset + 2, 9); },
         "counts 9 controls but holds 8"},
        {"one control counted too few", [&](Bytes& b, std::size_t&) { SetWord(b, first.record_offset + 2, 7); },
         "bytes after its last control"},
        {"an unknown kind", [&](Bytes& b, std::size_t&) { SetWord(b, first.controls[0].record_offset, 7); },
         "unknown control kind 7"},
        {"a frame that is not first", [&](Bytes& b, std::size_t&) { SetWord(b, first.record_offset + 4, 3); },
         "does not begin with its frame"},
        {"a second frame", [&](Bytes& b, std::size_t&) { SetWord(b, first.controls[2].record_offset, 0xFFFF); },
         "a second frame record"},
        {"the same dialog twice", [&](Bytes& b, std::size_t&) { SetWord(b, second.record_offset + 4 + 2, 20081); },
         "in the block twice"},
        {"a caption without its NUL in its record", [&](Bytes& b, std::size_t&) { b[second.record_offset - 1] = 'x'; },
         "without its NUL"},
        {"an edit field of another length",
         [&](Bytes& b, std::size_t&) { SetWord(b, first.controls[1].record_offset + 2, 39); },
         "edit field of 44 bytes"},
        {"an edit field without its 5",
         [&](Bytes& b, std::size_t&) { SetWord(b, first.controls[1].record_offset + 4, 6); }, "lacks the word 5"},
        {"an edit field without its closing zero",
         [&](Bytes& b, std::size_t&) { b[first.controls[1].record_offset + first.controls[1].record_size - 1] = 1; },
         "does not end with a zero byte"},
        {"a text field of no characters",
         [&](Bytes& b, std::size_t&) { SetWord(b, first.controls[1].record_offset + 32, 0); },
         "text field of 0 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that one spoiled thing cannot hide behind another.
        Bytes b = good;
        std::size_t available = b.size();
        c.spoil(b, available);
        // Starts with one dialog in it, so that an empty result proves ReadBlock cleared the list
        // and did not merely add nothing.
        std::vector<Dialog> d{Dialog{}};
        std::string why = ReadBlock(b.data(), available, d);
        // Looks for a part of the message, which leaves room for numbers and offsets around it.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_TRUE(d.empty()) << "a refused block gives no dialogs";
    }
    std::vector<Dialog> d;
    // A null block is refused with a reason even though the size claims 100 bytes.
    EXPECT_NE(ReadBlock(nullptr, 100, d), "");
}

TEST(DialogTemplates, ControlByIdPrefersTheOneWithData) {
    std::vector<Dialog> d;
    ASSERT_EQ(ReadBlock(SzablonyDialogow, RozmiarSzablonowDialogow, d), "");
    // 0x4103 is a label in 20081 and the number field in 20082.
    const auto* label = glavro::dialogs::FindControl(d[0], 0x4103);
    const auto* number = glavro::dialogs::FindControl(d[1], 0x4103);
    // Both must be found before they are read through below; a number the dialog lacks gives null,
    // as the last line checks.
    ASSERT_TRUE(label && number);
    // A label takes no bytes of the dialog's data, while the number field has its place at offset
    // 2, after the check box's 16-bit value.
    EXPECT_EQ(label->data_size, 0);
    EXPECT_EQ(number->data_offset, 2);
    EXPECT_EQ(glavro::dialogs::FindControl(d[1], 0x1234), nullptr);
}

}  // namespace
