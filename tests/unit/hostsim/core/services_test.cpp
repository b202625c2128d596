//===- services_test.cpp - The host's services ----------------------------===//
//
// The host's services as the plug-in calls them: ini and log, state, the
// "Pytaj" dialog and its keys, files and holders, paths, record buffers,
// WDialogBase, and fault injection.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "sdk/wdialogbase.h"
#include "unit/host_fixture.h"
#include "unit/ini_call.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the service tests. Its helpers put files into data_dir and read them back, so a test
// can compare what a service left on disk byte for byte, line ends included.
class HostServices : public HostTest {
protected:
    std::string Bytes(const std::string& name) { return testpaths::ReadFile(data_dir / name); }
    void Write(const std::string& name, const std::string& bytes) { testpaths::WriteFile(data_dir / name, bytes); }
    // Writes the key script first and then hands its full path to the host; the order matters,
    // because the keys setting is refused when the file does not exist.
    void Keys(const std::string& text) {
        Write("keys.txt", text);
        Set("keys", (data_dir / "keys.txt").string());
    }
    // Restarts the host, so that faults a test provoked on purpose are forgotten.
    void Restart() {
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        // A start puts settings such as the date, the state flags and the record lengths back, so
        // quiet is set again after it.
        testhost::Api().set("quiet", "1");
    }
};

// --- ini and log ---------------------------------------------------------------

TEST_F(HostServices, IniWriteAndReadBack) {
    // A write takes a printf-style format and its arguments. The first one creates the file and
    // the section: 42 under "%d" becomes the line K=42 below [S].
    EXPECT_EQ(Ini("t.ini", sdk::kIniWrite, "S", "K", "%d", 42), 0);
    EXPECT_EQ(Bytes("t.ini"), "[S]\r\nK=42\r\n");
    EXPECT_EQ(Ini("t.ini", sdk::kIniWrite, "S", "Name", "%s-%d", "ab", 7), 0);
    EXPECT_EQ(Ini("t.ini", sdk::kIniWrite, "T", "X", "%d", -1), 0);
    EXPECT_EQ(Ini("t.ini", sdk::kIniWrite, "S", "K", "%d", 5), 0);  // replaced in place
    EXPECT_EQ(Bytes("t.ini"), "[S]\r\nK=5\r\nName=ab-7\r\n[T]\r\nX=-1\r\n");

    // A read uses the format the scanf way, so it needs the address of a variable of the matching
    // type.
    int v = 0;
    EXPECT_EQ(Ini("t.ini", sdk::kIniRead, "S", "K", "%d", &v), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(Ini("t.ini", sdk::kIniRead, "t", "x", "%d", &v), 0);  // names ignore letter case
    EXPECT_EQ(v, -1);
    char text[16] = "";
    // The width 15 leaves the sixteenth byte of text for the terminating zero.
    EXPECT_EQ(Ini("t.ini", sdk::kIniRead, "S", "Name", "%15s", text), 0);
    EXPECT_STREQ(text, "ab-7");
}

TEST_F(HostServices, IniReadsAFileWrittenByHand) {
    // Bare LF line ends, a comment, an indented key with blanks around the equals sign and an
    // empty value: the rows below rely on each of these.
    Write("h.ini", "; note\n[A]\n  key = 12 \n\n[B]\nkey=3\nempty=\nword=abc\n");
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        int answer;
        // What v holds after the call. It starts at -9, so a row with answer 1 also checks that a
        // failed read leaves the variable alone, be it for want of the file, section or key or for
        // text that is no number.
        int value;
    } cases[] = {
        {"h.ini", "A", "key", 0, 12},    {"h.ini", "B", "key", 0, 3},    {"h.ini", "B", "KEY", 0, 3},
        {"none.ini", "A", "key", 1, -9}, {"h.ini", "C", "key", 1, -9},   {"h.ini", "A", "other", 1, -9},
        {"h.ini", "B", "word", 1, -9},   {"h.ini", "B", "empty", 1, -9}, {"h.ini", "note", "key", 1, -9},
    };
    for (const Case& c : cases) {
        int v = -9;
        EXPECT_EQ(Ini(c.file, sdk::kIniRead, c.section, c.key, "%d", &v), c.answer) << c.section << " " << c.key;
        EXPECT_EQ(v, c.value) << c.section << " " << c.key;
    }
    int v = -9;
    // With 7 as the operation the call answers 1 and leaves v as it was, although the key exists
    // and holds 12.
    EXPECT_EQ(Ini("h.ini", 7, "A", "key", "%d", &v), 1);
    EXPECT_EQ(v, -9);
    // Writing keeps the other lines; a new key goes to the end of its section.
    EXPECT_EQ(Ini("h.ini", sdk::kIniWrite, "A", "new", "%d", 1), 0);
    // The whole file now ends its lines with CR LF, though it was written with LF. The new key
    // stands before the blank line, so that line counts as a gap after section A and not as its
    // last entry.
    EXPECT_EQ(Bytes("h.ini"), "; note\r\n[A]\r\n  key = 12 \r\nnew=1\r\n\r\n[B]\r\nkey=3\r\nempty=\r\nword=abc\r\n");
}

// A line break in the value, an equals sign in the key or a closing bracket in the section name
// would read back as something else. Each such write answers 1 and the file stays the same to the
// byte.
TEST_F(HostServices, IniRefusesWhatWouldBreakTheFile) {
    Write("r.ini", "[S]\r\nK=1\r\n");
    EXPECT_EQ(Ini("r.ini", sdk::kIniWrite, "S", "K", "%s", "two\r\nlines"), 1);
    EXPECT_EQ(Ini("r.ini", sdk::kIniWrite, "S", "a=b", "%d", 1), 1);
    EXPECT_EQ(Ini("r.ini", sdk::kIniWrite, "S]", "K", "%d", 1), 1);
    EXPECT_EQ(Bytes("r.ini"), "[S]\r\nK=1\r\n");
    // A directory that bears the ini file's name makes the write fail on the disk rather than on
    // its arguments; the answer is 1 as well.
    fs::create_directory(data_dir / "dir.ini");
    EXPECT_EQ(Ini("dir.ini", sdk::kIniWrite, "S", "K", "%d", 1), 1);
}

TEST_F(HostServices, LogAppendsLinesWithCrLf) {
    // The literal is split after \xB9 because a hex escape takes every hex digit that follows, and
    // the letter d is one.
    EXPECT_EQ(log_append("x.log",
                         "20261218-10:15:30 B\xB3\xB9"
                         "d"),
              1);
    // A line feed inside the text is kept as it is; CR LF is added only at the end of the entry.
    EXPECT_EQ(log_append("x.log", "two\nlines"), 1);
    EXPECT_EQ(Bytes("x.log"),
              "20261218-10:15:30 B\xB3\xB9"
              "d\r\ntwo\nlines\r\n");
    // The log file holds the bytes as passed, while the transcript shows them as Unicode text: B3
    // and B9 are the Windows-1250 codes of ł and ą.
    EXPECT_NE(Transcript().find("[log x.log] 20261218-10:15:30 Błąd\n"), std::string::npos) << Transcript();
    EXPECT_NE(Transcript().find("[log x.log] two\nlines\n"), std::string::npos) << Transcript();
    fs::create_directory(data_dir / "busy.log");
    EXPECT_EQ(log_append("busy.log", "x"), 0);
    EXPECT_NE(Transcript().find("[host] log busy.log cannot be written"), std::string::npos) << Transcript();
}

// --- state -----------------------------------------------------------------------

TEST_F(HostServices, UnattendedFlagDateAndTime) {
    // The address is fetched once and used to the end of the test. The plug-in may keep it, so a
    // changed setting and even a restart must show through the same int.
    int* flag = batch_mode_flag();
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(*flag, 0);
    Set("unattended", "1");
    EXPECT_EQ(batch_mode_flag(), flag);
    EXPECT_EQ(*flag, 1);  // read through the address kept from before

    char date[256], time[256];
    EXPECT_EQ(current_date_text(date), date);
    EXPECT_EQ(current_time_text(time, 0), time);
    ASSERT_EQ(std::strlen(date), 8u);
    ASSERT_EQ(std::strlen(time), 8u);
    // The date is eight digits, the time HH:MM:SS with colons at positions 2 and 5. The values
    // come from the running clock here, so only their form can be checked.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(date[i] >= '0' && date[i] <= '9') << date;
        EXPECT_TRUE(i == 2 || i == 5 ? time[i] == ':' : time[i] >= '0' && time[i] <= '9') << time;
    }
    Set("date", "19991231");
    // A set time is handed out as the text it is: second 60 comes back unchanged.
    Set("time", "23:59:60");
    EXPECT_STREQ(current_date_text(date), "19991231");
    EXPECT_STREQ(current_time_text(time, 0), "23:59:60");

    Restart();
    EXPECT_EQ(*flag, 0);
    // The set date must be gone after the restart. What replaces it depends on the day, so the
    // test only asks that it differs.
    EXPECT_NE(std::strcmp(current_date_text(date), "19991231"), 0);
}

TEST_F(HostServices, StateFlags) {
    Set("state-flags", "0x11");
    EXPECT_EQ(host_state_flags(), 0x11u);
    // A second argument of 1 sets the bits and 0 clears them, leaving the others alone: 0x11 with
    // 0x8000 set gives 0x8011.
    EXPECT_EQ(set_host_state_flags(sdk::kStateCommandRunning, 1), 1);
    EXPECT_EQ(host_state_flags(), 0x8011u);
    // Several bits can go at once: 0x8011 without 0x8001 leaves 0x10.
    EXPECT_EQ(set_host_state_flags(0x8001, 0), 1);
    EXPECT_EQ(host_state_flags(), 0x10u);
    EXPECT_NE(Transcript().find("[host] state flags 0x8000 set\n[host] state flags 0x8001 cleared\n"),
              std::string::npos)
        << Transcript();
    Restart();
    EXPECT_EQ(host_state_flags(), 0u);
}

// A refused setting answers a reason as text, an accepted one a null pointer.
TEST_F(HostServices, SettingsRefuseValuesOutOfTheirRange) {
    // Several values lie just past a limit: 0x100000000 needs 33 bits, 32768 is one more than a
    // signed 16-bit length holds, and 256 characters leave no room for the terminating zero in a
    // 256-byte date buffer. Table 50 is refused because there is no such table, whatever the
    // length.
    const std::pair<std::string, std::string> bad[] = {
        {"state-flags", "abc"},          {"state-flags", "-1"},          {"state-flags", "0x100000000"},
        {"record-length.49", "-1"},      {"record-length.319", "32768"}, {"record-length.48", "x"},
        {"date", std::string(256, '1')}, {"keys", "no-such-keys.txt"},   {"record-length.50", "10"},
    };
    for (auto& [name, value] : bad)
        EXPECT_NE(testhost::Api().set(name.c_str(), value.c_str()), nullptr) << name << "=" << value;
    Write("k.txt", "Enter\nPageUp\n");
    const char* reason = testhost::Api().set("keys", (data_dir / "k.txt").string().c_str());
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason).find("line 2: unknown key 'PageUp'"), std::string::npos) << reason;
}

// --- the "Pytaj" dialog ------------------------------------------------------------

TEST_F(HostServices, PytajTakesItsKeys) {
    // One run of the dialog. Space turns 0 into 1 and a nonzero value into 0, and quoted text is
    // typed in as a number. Enter and F12 store the result, Esc leaves the value as it came in. So
    // 9 with "1", Space, "3" and Enter ends as 3, and a typed 99999 ends as 9999.
    struct Case {
        const char* keys;  // nullptr: no keys file
        std::int16_t before;
        std::int16_t after;
        int answer;
    } cases[] = {
        {nullptr, 0, 0, 0x000D},
        {nullptr, 1, 1, 0x000D},
        {"Space\nEnter\n", 0, 1, 0x000D},
        {"Space\nEnter\n", 7, 0, 0x000D},
        {"Space\nEsc\n", 0, 0, 0x001B},
        {"Space\r\nSpace\r\nSpace\r\nF12\r\n", 0, 1, 0x8600},
        {"Space Space F12", 1, 1, 0x8600},
        {"\"12\"\nEnter\n", 0, 12, 0x000D},
        {"\"-5\"\nEnter\n", 0, -5, 0x000D},
        {"\"7\"\nEsc\n", 3, 3, 0x001B},
        {"\"1\"\nSpace\n\"3\"\nEnter\n", 9, 3, 0x000D},
        {"\"99999\"\nEnter\n", 0, 9999, 0x000D},
        {"Space\n", 0, 1, 0x000D},  // keys used up: Enter
        {"# a comment\n\n  Tab\nDown\n\"x\"\nEnter\n", 4, 4, 0x000D},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh host, so that no setting or key of the row before can decide its
        // answer.
        Restart();
        if (c.keys)
            Keys(c.keys);
        // The value is 16 bits; the word after it stays untouched.
        std::int16_t value[2] = {c.before, 0x5A5A};
        // The array is passed as the address of its first element; a dialog that stored 32 bits
        // would overwrite the 0x5A5A behind it.
        EXPECT_EQ(host_dialog(sdk::kDialogPytaj, value, 0, "Tekst"), c.answer) << (c.keys ? c.keys : "no keys");
        EXPECT_EQ(value[0], c.after) << (c.keys ? c.keys : "no keys");
        EXPECT_EQ(value[1], 0x5A5A);
    }
}

// The queue outlives a single dialog: the first call takes Space and Enter, the second Esc, and
// the third finds it empty and is answered as if by Enter.
TEST_F(HostServices, PytajShowsItselfAndUsesTheQueueUp) {
    Keys("Space\nEnter\nEsc\n");
    std::int16_t v = 0;
    // The transcript shows byte 0x91 as ę and the bytes 0x02 and 0x01 around the name as « and ».
    EXPECT_EQ(host_dialog(sdk::kDialogPytaj, &v, 0, "Zainstalowano wtyczk\x91:\n\x02VELMORAN\x01"), 0x000D);
    EXPECT_EQ(v, 1);
    EXPECT_NE(Transcript().find("[dialog 1668] Pytaj\nZainstalowano wtyczkę:\n«VELMORAN»\n"
                                "[ ] Nie pokazuj więcej tej informacji\n  keys: Space [x] Enter -> value 1, "
                                "answer 0x000D\n[end of dialog]\n"),
              std::string::npos)
        << Transcript();
    EXPECT_EQ(host_dialog(sdk::kDialogPytaj, &v, 0, "again"), 0x001B);
    // The first call left v at 1, so this dialog opens with its box ticked.
    EXPECT_NE(Transcript().find("[x] Nie pokazuj"), std::string::npos);
    EXPECT_EQ(host_dialog(sdk::kDialogPytaj, &v, 0, "third"), 0x000D);
    EXPECT_EQ(v, 1);
    // Another dialog is shown, answers 0 and takes no key.
    Keys("Space\nEnter\n");
    EXPECT_EQ(host_dialog(1700, &v, 0, "other"), 0);
    EXPECT_NE(Transcript().find("[dialog 1700] other"), std::string::npos);
    // Both keys are still queued after dialog 1700: Space turns the 1 in v to 0 and Enter stores
    // it. Had the other dialog taken a key, v would have stayed 1.
    EXPECT_EQ(host_dialog(sdk::kDialogPytaj, &v, 0, "t"), 0x000D);
    EXPECT_EQ(v, 0);
}

// --- files and holders ---------------------------------------------------------------

TEST_F(HostServices, StreamsReadWriteSeekAndLength) {
    // A bare file name is opened in the data directory; the full path used for reading further
    // down is taken as it stands.
    void* out = fopen_share("f.bin", "wb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(out, nullptr);
    // Eleven letters and the terminating zero make 12 bytes, written as three elements of 4.
    const char data[12] = "abcdefghijk";
    EXPECT_EQ(file_write(data, 4, 3, out), 3);
    EXPECT_EQ(file_close(out), 0);
    EXPECT_EQ(Bytes("f.bin"), std::string(data, 12));

    void* in = fopen_share((data_dir / "f.bin").string().c_str(), "rb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(stream_notify(in), 1);
    // file_length wants the descriptor and not the stream, hence _fileno.
    EXPECT_EQ(file_length(_fileno(static_cast<FILE*>(in))), 12);
    char buf[16] = {};
    EXPECT_EQ(file_read(buf, 5, 3, in), 2);  // 12 bytes hold two whole elements of 5
    // Origin 0 counts from the start of the file, so the next three bytes are "cde" wherever the
    // short read before it stopped. An origin of 7 is refused with -1.
    EXPECT_EQ(file_seek(in, 2, 0), 0);
    EXPECT_EQ(file_read(buf, 1, 3, in), 3);
    EXPECT_EQ(std::string(buf, 3), "cde");
    EXPECT_EQ(file_seek(in, 0, 7), -1);
    EXPECT_EQ(file_close(in), 0);

    Write("lines.txt", "one\ntwo");
    void* t = fopen_share("lines.txt", "rb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    // Eight bytes hold either line with its zero. The line feed stays in the text, the last line
    // comes without one, and the call after it answers null for the end of the file.
    char line[8];
    EXPECT_EQ(file_gets(line, sizeof line, t), line);
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(file_gets(line, sizeof line, t), line);
    EXPECT_STREQ(line, "two");
    EXPECT_EQ(file_gets(line, sizeof line, t), nullptr);
    EXPECT_EQ(file_close(t), 0);

    EXPECT_EQ(file_length(-1), -1);
    EXPECT_EQ(file_length(1999), -1);
    // A file that does not exist, a mode that is none and a sharing value of 7 all come back as a
    // null stream.
    EXPECT_EQ(fopen_share("missing.bin", "rb", 64, 0, -1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(fopen_share("f.bin", "q", 64, 0, -1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(fopen_share("f.bin", "rb", 7, 0, -1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(file_close(nullptr), -1);
}

TEST_F(HostServices, HolderReleaseKeepsTheStreamDestroyClosesAnOwnedOne) {
    alignas(4) unsigned char holder[sdk::kFileHolderSize];
    void* s = fopen_share("h.bin", "wb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(file_holder_create(holder, s), holder);
    EXPECT_EQ(file_holder_release(holder), s);
    EXPECT_EQ(file_holder_release(holder), nullptr);  // emptied
    // The holder is empty by now, so this must not touch the stream. It is still needed: a holder
    // that is never destroyed counts as a leak at the stop.
    file_holder_destroy(holder);
    EXPECT_EQ(file_write("xyz", 1, 3, s), 3);  // still open and the caller's
    EXPECT_EQ(file_close(s), 0);
    EXPECT_EQ(Bytes("h.bin"), "xyz");

    s = fopen_share("h.bin", "rb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    // The descriptor is taken while the stream is open, because s may not be used once the holder
    // has closed it. A length of -1 for the descriptor then shows that the close took place.
    int fd = _fileno(static_cast<FILE*>(s));
    EXPECT_EQ(file_length(fd), 3);
    file_holder_create(holder, s);
    file_holder_destroy(holder);
    EXPECT_EQ(file_length(fd), -1) << "the owned stream was not closed";

    // A null stream stays null; a holder that was never made gives nothing.
    EXPECT_EQ(file_holder_create(holder, nullptr), holder);
    EXPECT_EQ(file_holder_release(holder), nullptr);
    file_holder_destroy(holder);
    // Zeroed bytes that never went through file_holder_create: the release answers null, but it
    // also leaves a complaint in the transcript.
    alignas(4) unsigned char never[sdk::kFileHolderSize] = {};
    EXPECT_EQ(file_holder_release(never), nullptr);
    EXPECT_NE(Transcript().find("file_holder_release of a file holder that was not made"), std::string::npos);
}

TEST_F(HostServices, HolderNeverEndedIsReportedAtTheStop) {
    alignas(4) unsigned char holder[sdk::kFileHolderSize];
    // The answer of stop is a count, taken here as a base so that the test judges only the one
    // leak it adds.
    int before = testhost::Api().stop();
    file_holder_create(holder, nullptr);
    EXPECT_EQ(testhost::Api().stop(), before + 1);
    EXPECT_NE(Transcript().find("[host] leak: file holder"), std::string::npos) << Transcript();
    // The holder can still be ended after a stop, and the next stop no longer counts it.
    file_holder_destroy(holder);
    EXPECT_EQ(testhost::Api().stop(), before);
}

TEST_F(HostServices, StreamServicesRefuseAStreamTheHostDidNotOpen) {
    void* closed = fopen_share("c.bin", "wb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(closed, nullptr);
    ASSERT_EQ(file_close(closed), 0);
    // Its address plays a stream that came from elsewhere. There is no FILE behind it, so a
    // service has to refuse it before using it as one.
    int foreign = 0;
    char buf[8] = {};
    struct Stream {
        const char* what;
        void* stream;
        // The text expected after the service's name. A closed stream and a foreign address get
        // the same wording; only a null stream has its own.
        const char* shown;
    } streams[] = {
        {"a stream never opened", &foreign, "a stream that the host did not open (or already closed)"},
        {"a stream closed already", closed, "a stream that the host did not open (or already closed)"},
        {"no stream", nullptr, "no stream"},
    };
    struct Service {
        const char* name;
        // True when the call gave its own failure value, which is 0, -1 or null depending on the
        // service.
        std::function<bool(void*)> failed;
    } services[] = {
        {"file_read", [&](void* s) { return file_read(buf, 1, 1, s) == 0; }},
        {"file_write", [&](void* s) { return file_write("x", 1, 1, s) == 0; }},
        {"file_seek", [&](void* s) { return file_seek(s, 0, 0) == -1; }},
        {"file_gets", [&](void* s) { return file_gets(buf, sizeof buf, s) == nullptr; }},
        {"file_close", [&](void* s) { return file_close(s) == -1; }},
        {"stream_notify", [&](void* s) { return stream_notify(s) == 0; }},
    };
    for (const Stream& s : streams)
        for (const Service& v : services) {
            // Cleared before each call, so that a line left by an earlier one cannot satisfy the
            // search.
            testhost::Api().clear_transcript();
            EXPECT_TRUE(v.failed(s.stream)) << v.name << ": " << s.what;
            EXPECT_NE(Transcript().find(std::string("[host] ") + v.name + ": " + s.shown), std::string::npos)
                << v.name << ": " << s.what << "\n"
                << Transcript();
        }

    // Descriptors: only those of streams the host opened.
    void* open = fopen_share("c.bin", "rb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(open, nullptr);
    const int own = _fileno(static_cast<FILE*>(open));
    // The same file, but opened with the C library behind the host's back, so its descriptor must
    // be refused although it is valid.
    FILE* mine = std::fopen((data_dir / "c.bin").string().c_str(), "rb");
    ASSERT_NE(mine, nullptr);
    struct Descriptor {
        int descriptor;
        long length;
    } descriptors[] = {{own, 0}, {_fileno(mine), -1}, {_fileno(stdout), -1}, {-1, -1}, {1999, -1}};
    for (const Descriptor& d : descriptors) {
        testhost::Api().clear_transcript();
        EXPECT_EQ(file_length(d.descriptor), d.length) << d.descriptor;
        // Checks both directions: a refused descriptor must leave the complaint, and the host's
        // own must not.
        EXPECT_EQ(Transcript().find("[host] file_length: descriptor ") != std::string::npos, d.length == -1)
            << d.descriptor << "\n"
            << Transcript();
    }
    std::fclose(mine);
    EXPECT_EQ(file_close(open), 0);

    // A holder that owns a stream the host never opened does not close it.
    alignas(4) unsigned char holder[sdk::kFileHolderSize];
    file_holder_create(holder, &foreign);
    testhost::Api().clear_transcript();
    file_holder_destroy(holder);
    EXPECT_NE(Transcript().find("[host] file_holder_destroy: a stream that the host did not open"), std::string::npos)
        << Transcript();
}

TEST_F(HostServices, StreamNeverClosedIsReportedAtTheStop) {
    // The base is taken before the file is opened, so the stop below must count exactly one more.
    int before = testhost::Api().stop();
    void* s = fopen_share("left.bin", "wb", 64, 0, -1, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    testhost::Api().clear_transcript();
    EXPECT_EQ(testhost::Api().stop(), before + 1);
    // The report names the full path and which call of fopen_share opened the stream, here the
    // first one of this test.
    EXPECT_NE(Transcript().find("[host] leak: file " + (data_dir / "left.bin").string() +
                                " (stream 1 of fopen_share) was never closed"),
              std::string::npos)
        << Transcript();
    // The stream stays usable after a stop; closing it takes the leak out of the next count.
    EXPECT_EQ(file_close(s), 0);
    EXPECT_EQ(testhost::Api().stop(), before);
}

// --- directories and paths -----------------------------------------------------------

TEST_F(HostServices, DataDirectoryAndPathAppend) {
    std::string dir = data_directory();
    EXPECT_NE(dir.back(), '\\');
    EXPECT_EQ(dir.find('/'), std::string::npos) << dir;
    // Compares the directories themselves, since the two spellings may differ in their separators.
    EXPECT_TRUE(fs::equivalent(dir, data_dir));

    // A backslash is put between the parts unless the path is empty or already ends in one. An
    // empty text still gets it, so "a" becomes "a\". A slash does not count as a separator here,
    // so "a/" and "b" give "a/\b".
    struct Case {
        const char* path;
        const char* text;
        const char* expected;
    } cases[] = {
        {"", "a", "a"},   {"C:\\d", "x", "C:\\d\\x"}, {"C:\\d\\", "VelmoranCenniki\\", "C:\\d\\VelmoranCenniki\\"},
        {"a", "", "a\\"}, {"a/", "b", "a/\\b"},
    };
    for (const Case& c : cases) {
        // path_append writes into the caller's array, which therefore has to hold the longest
        // result with its zero.
        char path[64];
        std::strcpy(path, c.path);
        EXPECT_EQ(path_append(path, c.text), path);
        EXPECT_STREQ(path, c.expected) << c.path << " + " << c.text;
    }
}

// What follows the last separator is taken for a file name and not made. Both kinds of separator
// count, so "x/y\file.txt" makes x and y. A name without any separator makes nothing and still
// answers 1.
TEST_F(HostServices, MakeDirectoryPathMakesEveryDirectoryUpToTheLastSeparator) {
    EXPECT_EQ(make_directory_path("a\\b\\c\\"), 1);
    EXPECT_TRUE(fs::is_directory(data_dir / "a" / "b" / "c"));
    EXPECT_EQ(make_directory_path("x/y\\file.txt"), 1);
    EXPECT_TRUE(fs::is_directory(data_dir / "x" / "y"));
    EXPECT_FALSE(fs::exists(data_dir / "x" / "y" / "file.txt"));
    EXPECT_EQ(make_directory_path("bare"), 1);
    EXPECT_FALSE(fs::exists(data_dir / "bare"));
    char full[300];
    std::snprintf(full, sizeof full, "%s\\VelmoranCenniki\\", data_directory());
    EXPECT_EQ(make_directory_path(full), 1);
    EXPECT_TRUE(fs::is_directory(data_dir / "VelmoranCenniki"));
    Write("file", "x");
    // A plain file stands where a directory is needed, so the path cannot be made and the answer
    // is 0.
    EXPECT_EQ(make_directory_path("file\\sub\\"), 0);
}

// --- record buffers ----------------------------------------------------------------

std::int16_t LengthOf(const void* buffer) { return DlugoscRekordu(buffer); }
unsigned char* DataOf(const void* buffer) { return DaneRekordu(buffer); }

TEST_F(HostServices, RecordBuffersOfTheTables) {
    struct Case {
        int table;
        int length;
    } cases[] = {{48, 128}, {49, 1024}, {117, 144}, {319, 2034}, {320, 662}};
    // Counts the blocks that the plug-in's allocator has handed out; the same number at the end
    // shows that the record buffers are not among them.
    int blocks = testhost::Api().live_blocks();
    for (const Case& c : cases) {
        void* b = table_buffer(c.table);
        ASSERT_NE(b, nullptr) << c.table;
        EXPECT_EQ(table_buffer(c.table), b) << "one buffer per table";
        EXPECT_EQ(LengthOf(b), c.length) << c.table;
        unsigned char* d = DataOf(b);
        ASSERT_NE(d, nullptr);
        // The record is filled first, because a clear that did nothing would pass unnoticed on a
        // record that is zero already.
        std::memset(d, 0xAB, static_cast<std::size_t>(c.length));
        EXPECT_EQ(table_buffer_clear(b, 255), 1);
        for (int i = 0; i < c.length; ++i)
            ASSERT_EQ(d[i], 0) << c.table << " byte " << i;
    }
    EXPECT_EQ(testhost::Api().live_blocks(), blocks) << "record buffers came from the plug-in's allocator";
    EXPECT_EQ(table_buffer(50), nullptr);
    EXPECT_EQ(table_buffer(0), nullptr);
    // An address that belongs to no table's buffer is refused with 0.
    int local = 0;
    EXPECT_EQ(table_buffer_clear(&local, 255), 0);
}

TEST_F(HostServices, RecordLengthSettings) {
    void* b = table_buffer(320);
    ASSERT_NE(b, nullptr);
    unsigned char* d = DataOf(b);
    // Marks the record, so that the zero found after the length change proves the clearing.
    d[0] = 1;
    // The table has handed out its buffer already. Going from 662 to 700 must keep both the buffer
    // and its data where they are, because a caller may hold either address.
    Set("record-length.320", "700");
    EXPECT_EQ(table_buffer(320), b);
    EXPECT_EQ(LengthOf(b), 700);
    EXPECT_EQ(DataOf(b), d) << "the record data moved";
    EXPECT_EQ(d[0], 0) << "a new record length starts from a zeroed record";
    // A length of 0 takes the table away: it has no buffer until a restart brings the usual length
    // back.
    Set("record-length.49", "0");
    EXPECT_EQ(table_buffer(49), nullptr);
    Set("record-length.117", "40");
    EXPECT_EQ(LengthOf(table_buffer(117)), 40);
    Restart();
    EXPECT_EQ(LengthOf(table_buffer(320)), 662);
    EXPECT_NE(table_buffer(49), nullptr);
}

// --- WDialogBase -----------------------------------------------------------------

using Thiscall0 = int(__attribute__((thiscall)) *)(void*);
using Constructor = void*(__attribute__((thiscall)) *)(void*);
using Destructor = void(__attribute__((thiscall)) *)(void*);

// Raw room for one object and 16 bytes more, where a write past the end of the base can be seen.
struct alignas(8) Storage {
    unsigned char bytes[sdk::kWDialogBaseSize + 16];
};

// Calls the constructor through the plug-in's jump entry, as a thiscall with the storage as its
// object, so the route to the host is tested along with it.
void* Construct(Storage& s) {
    return reinterpret_cast<Constructor>(AdresPrzejscia(pozycja::wdialog_constructor))(s.bytes);
}
// Does not ask whether the storage holds a live object; the tests use this to provoke faults.
void Destroy(Storage& s) { reinterpret_cast<Destructor>(AdresPrzejscia(pozycja::wdialog_destructor))(s.bytes); }
// Reads 32 bits with memcpy, which needs neither alignment nor a matching type at the offset.
std::uint32_t Word(const Storage& s, int offset) {
    std::uint32_t w;
    std::memcpy(&w, s.bytes + offset, sizeof w);
    return w;
}

TEST_F(HostServices, WDialogBaseMarksAndInheritedOperations) {
    Storage s;
    // A fill that is easy to recognise: the first byte behind the base has to be 0xEE still after
    // the constructor.
    std::memset(s.bytes, 0xEE, sizeof s.bytes);
    EXPECT_EQ(Construct(s), s.bytes);
    EXPECT_NE(Word(s, 0), 0u);
    EXPECT_NE(Word(s, 4), 0u) << "no mark";
    EXPECT_EQ(s.bytes[sdk::kWDialogBaseSize], 0xEE) << "the constructor wrote past the base";

    // The host's table, called as a virtual call: slot 2 and slots 4 on.
    void* const* table = reinterpret_cast<void* const*>(static_cast<std::uintptr_t>(Word(s, 0)));
    // The first word of the object is the address of its function table, as in any object with
    // virtual functions on this platform, so the slots can be called by index.
    EXPECT_EQ(reinterpret_cast<Thiscall0>(table[2])(s.bytes), sdk::kInheritedSlot2);
    // 31 entries, from slot 4 for i = 0 up to slot 34 for i = 30.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(reinterpret_cast<Thiscall0>(table[4 + i])(s.bytes), sdk::kInheritedFromSlot4[i]) << "slot " << 4 + i;
    // Through the plug-in's own jump-through entries: each answers its ordinal.
    for (int p = pozycja::wdialog_op_24004; p <= pozycja::wdialog_op_20958; ++p)
        EXPECT_EQ(reinterpret_cast<Thiscall0>(AdresPrzejscia(p))(s.bytes), TablicaFunkcjiHosta[p].numer) << p;

    // The destructor sets the word at offset 4 back to 0. A second one on the same storage is then
    // counted as a fault.
    Destroy(s);
    EXPECT_EQ(Word(s, 4), 0u) << "the mark stays after the destructor";
    EXPECT_EQ(testhost::Api().heap_faults(), 0);
    Destroy(s);
    EXPECT_EQ(testhost::Api().heap_faults(), 1) << "a second destructor went unnoticed";
    // Zeroed storage has no mark either, so destroying it must raise the count to 2.
    Storage never = {};
    Destroy(never);
    EXPECT_EQ(testhost::Api().heap_faults(), 2) << "a destructor of a never-constructed object went unnoticed";
    // Drops the two faults provoked above before the fixture looks at the count.
    Restart();
}

TEST_F(HostServices, WDialogBaseStillConstructedAtTheStopIsReported) {
    Storage s;
    int before = testhost::Api().stop();
    Construct(s);
    EXPECT_EQ(testhost::Api().stop(), before + 1);
    EXPECT_NE(Transcript().find("[host] leak: WDialogBase object"), std::string::npos) << Transcript();
    // The object lives on this test's stack, so it has to be ended before the test returns; the
    // next stop is then back at the base count.
    Destroy(s);
    EXPECT_EQ(testhost::Api().stop(), before);
}

// --- fault injection ----------------------------------------------------------------

TEST_F(HostServices, InjectedFailuresAnswerTheFailureValue) {
    Fail("fopen_share:2:1");  // calls 2 and 3 fail
    void* got[4];
    for (void*& g : got)
        g = fopen_share("x.bin", "wb", 64, 0, -1, 0, 0, 0, 0);
    EXPECT_NE(got[0], nullptr);
    EXPECT_EQ(got[1], nullptr);
    EXPECT_EQ(got[2], nullptr);
    EXPECT_NE(got[3], nullptr);
    // Only the first and the last call gave a stream; left open, they would count as leaks at a
    // stop.
    file_close(got[0]);
    file_close(got[3]);

    // Without numbers just the next call fails. It must leave dest as it was, and the call after
    // it works again.
    Fail("copy_text");
    char dest[8] = "keep";
    EXPECT_EQ(copy_text(dest, "new", 5), nullptr);
    EXPECT_STREQ(dest, "keep");
    EXPECT_EQ(copy_text(dest, "new", 5), dest);

    // The first call and one more fail. They answer -1, unlike the 1 of a refused write, and must
    // not create the file.
    Fail("ini_access:1:1");
    int v = 0;
    EXPECT_EQ(Ini("f.ini", sdk::kIniWrite, "S", "K", "%d", 1), -1);
    EXPECT_EQ(Ini("f.ini", sdk::kIniWrite, "S", "K", "%d", 1), -1);
    EXPECT_FALSE(fs::exists(data_dir / "f.ini"));
    EXPECT_EQ(Ini("f.ini", sdk::kIniWrite, "S", "K", "%d", 1), 0);
    EXPECT_EQ(Ini("f.ini", sdk::kIniRead, "S", "K", "%d", &v), 0);

    // Only calls of file_read are counted, so opening the file in between does not use the failure
    // up.
    Fail("file_read:1");
    Write("r.bin", "abc");
    void* r = fopen_share("r.bin", "rb", 64, 0, -1, 0, 0, 0, 0);
    char buf[4];
    EXPECT_EQ(file_read(buf, 1, 3, r), 0);
    // The failed read took nothing from the stream: all three bytes are still there for this one.
    EXPECT_EQ(file_read(buf, 1, 3, r), 3);
    file_close(r);
}

}  // namespace

// --- the checking allocator ---------------------------------------------------

class HostMemory : public HostTest {
protected:
    // Faults are wanted here; a new start forgets them for the fixture's check.
    int FaultsThenForget() {
        // The count is read before the start below sets it back to zero.
        int n = testhost::Api().heap_faults();
        EXPECT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        testhost::Api().set("quiet", "1");
        return n;
    }
};

TEST_F(HostMemory, GrowthKeepsTheContentsAndLargeBlocksStayInPlace) {
    void* block = nullptr;
    // mem_realloc takes the address of the pointer and updates it; a null pointer makes a new
    // block.
    ASSERT_NE(mem_realloc(&block, 100), nullptr);
    std::memset(block, 0x5A, 100);
    std::vector<void*> seen;
    // Small growths may move; from 256 KiB on the block grows where it is.
    for (unsigned size = 1000; size <= 8u << 20; size *= 2) {
        void* before = block;
        ASSERT_EQ(mem_realloc(&block, size), block) << size;
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(static_cast<unsigned char*>(block)[i], 0x5A) << size;
        // size / 2 is the size before this step. Going from 512000 to 1024000 is the first growth
        // that starts at 256 KiB or more, so from there on the address may not change.
        if (size / 2 >= 256u * 1024) {
            EXPECT_EQ(block, before) << size;
        }
        static_cast<unsigned char*>(block)[size - 1] = 1;  // the whole block is usable
    }
    mem_free(block);
    EXPECT_EQ(testhost::Api().heap_faults(), 0);
}

TEST_F(HostMemory, GrowthTakesTheRoomTheAddressSpaceHas) {
    // Room for several times 300 MiB is more than a 32-bit process has: the
    // block moves into what there is rather than being refused.
    void* block = mem_alloc(300000);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 300000);
    ASSERT_NE(mem_realloc(&block, 300u << 20), nullptr);
    // The last byte of the old contents, which shows that the move copied all of them.
    EXPECT_EQ(static_cast<unsigned char*>(block)[299999], 0x5A);
    // Touches the very end of the 300 MiB, so the block must be usable in full and not only
    // reserved.
    static_cast<unsigned char*>(block)[(300u << 20) - 1] = 1;
    mem_free(block);
    EXPECT_EQ(testhost::Api().heap_faults(), 0);
}

TEST_F(HostMemory, BlocksAllocatedWholeTakeNoRoomToGrow) {
    // The address space they need, not room to grow: a hundred of 1 MiB fit
    // beside each other.
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) {
        blocks.push_back(mem_alloc(1u << 20));
        ASSERT_NE(blocks.back(), nullptr) << i;
    }
    for (void* b : blocks)
        mem_free(b);
    EXPECT_EQ(testhost::Api().heap_faults(), 0);
}

TEST_F(HostMemory, SizesNoAddressSpaceHoldsAreRefused) {
    // Adding 16 bytes or more to this size wraps past 32 bits to a small number; the request must
    // still come back as null and not as a tiny block.
    EXPECT_EQ(mem_alloc(0xFFFFFFF0u), nullptr);
    EXPECT_EQ(mem_alloc(0x80000000u), nullptr);
    void* block = mem_alloc(64);
    ASSERT_NE(block, nullptr);
    void* kept = block;
    // A refused growth answers null but leaves the pointer and the block as they were, so the
    // caller still has to free it.
    EXPECT_EQ(mem_realloc(&block, 0xFFFFFFF0u), nullptr);
    EXPECT_EQ(block, kept);
    mem_free(block);
    EXPECT_EQ(testhost::Api().heap_faults(), 0);
}

TEST_F(HostMemory, MisusesAreFaults) {
    struct Case {
        const char* what;
        // The lambdas capture nothing and so convert to plain function pointers.
        void (*misuse)();
    } cases[] = {
        {"double free",
         [] {
             void* b = mem_alloc(16);
             mem_free(b);
             mem_free(b);
         }},
        {"foreign pointer",
         [] {
             static char not_ours[64];
             // Points into the middle of the array, so the bytes just before and after the pointer
             // belong to it as well.
             mem_free(not_ours + 32);
         }},
        {"overwritten guard",
         [] {
             void* b = mem_alloc(16);
             // Index 16 is the first byte behind the 16 asked for and belongs to the guard; the
             // damage is counted when the block is freed.
             static_cast<unsigned char*>(b)[16] = 0;
             mem_free(b);
         }},
        {"growth of a freed block",
         [] {
             void* b = mem_alloc(16);
             mem_free(b);
             // b still holds the address of the freed block, and growing it must count as one
             // fault.
             mem_realloc(&b, 32);
         }},
    };
    for (const Case& c : cases) {
        c.misuse();
        // Exactly one fault for each misuse. The count starts anew after every row, so a row
        // cannot hide behind the one before.
        EXPECT_EQ(FaultsThenForget(), 1) << c.what;
    }
    // After all the misuses the number of live blocks must be back where it was at the start of
    // the test.
    EXPECT_EQ(testhost::Api().live_blocks(), blocks_before);
}
