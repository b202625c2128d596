//===- keys_test.cpp - Keys files of the host's dialogs -------------------===//
//
// Keys files of the host's dialogs: texts in the host's letters, and every
// refusal.
//
//===----------------------------------------------------------------------===//
#include <cstring>
#include <string>

#include "config/KonfiguracjaCennikow.h"
#include "unit/dialog_fixture.h"

namespace {

// Types a key script into a running configuration dialog and reads back the text field it fills,
// then feeds malformed scripts to the "keys" setting. A script is converted from UTF-8 to Mazovia
// on the way in, so whatever has no Mazovia byte is refused when the file is set, before a dialog
// runs.
class KeysTest : public DialogTest {};

TEST_F(KeysTest, TextsArriveInTheHostsLettersExactly) {
    Keys("\"Żółw ząb\" F12");
    Probe p;
    KonfiguracjaCennikow k{};
    EXPECT_EQ(RunWithBinding(p, sdk::dialog::kConfiguration, &k, pozycja::event_handler_dispatcher), sdk::dialog::kOk);
    // Ż, ó, ł and ą arrive as A1, A2, 92 and 86. The literal is split before the b, which would
    // otherwise be read as a further hex digit of \x86.
    EXPECT_STREQ(k.katalog,
                 "\xA1\xA2\x92w z\x86"
                 "b");
}

TEST_F(KeysTest, TextsTheHostsLettersLackAreRefused) {
    struct Case {
        std::string line;
        const char* reason;
    } cases[] = {
        {"Enter \"cena 5\xE2\x82\xAC\"", "line 1: a text that is not UTF-8 or holds a character"},  // €
        {"Enter\n\"\xFF\"", "line 2: a text that is not UTF-8"},
        {"\"bez końca", "line 1: a text without its closing \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testpaths::WriteFile(data_dir / "k.txt", c.line);
        // set answers nullptr when it accepts a value and the reason otherwise.
        const char* reason = testhost::Api().set("keys", (data_dir / "k.txt").string().c_str());
        ASSERT_NE(reason, nullptr);
        EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
    }
}

}  // namespace
