//===- letters.cpp - The host's letter kinds ------------------------------===//
//
// 1 Mazovia (the host's own), 2 Windows-1250 (price files), 3 Windows-1250
// (the log). The console, the transcript and the host's paths are UTF-8.
//
//===----------------------------------------------------------------------===//
#include "hostsim/texts/letters.h"

#include <cstring>
#include <optional>

#include "hostsim/core/registry.h"
#include "sdk/mazovia.h"

namespace glavro {
namespace {

// The upper half of Windows-1250 as Unicode; 0 marks an unassigned byte.
constexpr char32_t kCp1250[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// An unassigned byte answers 0, which callers must treat as no character: 0xA3 gives U+0141, but
// 0x81 gives 0.
char32_t Cp1250Char(unsigned char c) { return c < 0x80 ? c : kCp1250[c - 0x80]; }

// Kinds 2 and 3 share one table, and a kind that is not known lands there too, so a caller that
// must tell them apart checks IsKnownKind first, as convert_letters does.
char32_t KindChar(unsigned char c, int kind) { return kind == 1 ? sdk::MazoviaChar(c) : Cp1250Char(c); }

// The reverse of KindChar, by a search of the upper half; -1 when the kind has no such character.
// If two bytes stood for one character, the lower byte would win.
int KindByte(char32_t u, int kind) {
    // ASCII is the same in both tables. A code point of 0 also leaves here as byte 0, so it never
    // matches the zeros that mark unassigned bytes below.
    if (u < 0x80)
        return static_cast<int>(u);
    for (int b = 0x80; b < 0x100; ++b)
        if (KindChar(static_cast<unsigned char>(b), kind) == u)
            return b;
    return -1;
}

// Three bytes are the longest form written here, so code points must stay below U+10000, as those
// of kCp1250 do. U+0141 takes the middle branch: 0x141 >> 6 is 5 and the low six bits are 1,
// giving C5 81.
void AppendUtf8(std::string& out, char32_t u) {
    // A byte without a character shows as the replacement character instead of putting a NUL into
    // the text. A NUL byte in the input gets the same treatment, since its code point is 0 as
    // well.
    if (u == 0)
        u = 0xFFFD;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string ToUtf8(const std::string& bytes, int kind) {
    std::string out;
    for (unsigned char c : bytes)
        AppendUtf8(out, KindChar(c, kind));
    return out;
}

// The lenient way: the sequence length comes from the lead byte alone and nothing is validated.
// Each sequence gives one output byte, so a character the kind lacks becomes a single '?' however
// many bytes it took. Where a malformed text has to be refused, Utf8ToKindExact is the one to
// call.
std::string FromUtf8(const std::string& utf8, int kind) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        char32_t u = b;
        std::size_t len = 1;
        if (b >= 0xF0)
            len = 4, u = b & 0x07;
        else if (b >= 0xE0)
            len = 3, u = b & 0x0F;
        else if (b >= 0xC0)
            len = 2, u = b & 0x1F;
        // The bound on i + k keeps a sequence cut off by the end of the text from reading past it;
        // i then still moves on by the full len, which ends the outer loop.
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
            u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        int c = KindByte(u, kind);
        out += c < 0 ? '?' : static_cast<char>(c);
    }
    return out;
}

}  // namespace

std::string MazoviaToUtf8(const std::string& bytes) { return ToUtf8(bytes, 1); }
std::string Cp1250ToUtf8(const std::string& bytes) { return ToUtf8(bytes, 2); }
std::string Utf8ToMazovia(const std::string& utf8) { return FromUtf8(utf8, 1); }
std::string Utf8ToCp1250(const std::string& utf8) { return FromUtf8(utf8, 2); }

// The caller keeps at below text.size(). When the answer is 0, code_point is left as it was, so it
// may be read only after a non-zero length.
int Utf8Sequence(const std::string& text, std::size_t at, char32_t& code_point) {
    unsigned char b = static_cast<unsigned char>(text[at]);
    char32_t u = b;
    std::size_t len = 1;
    if (b >= 0x80) {
        // The lead byte ranges already shut out some bad forms: C0 and C1 could only begin
        // overlong pairs, F5 and up would pass U+10FFFF, and 80 to BF are continuation bytes that
        // cannot start a sequence.
        if (b >= 0xC2 && b <= 0xDF)
            len = 2, u = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF)
            len = 3, u = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4)
            len = 4, u = b & 0x07;
        else
            return 0;
        // Has to come before the loop, which reads len - 1 further bytes without checking the end
        // again.
        if (at + len > text.size())
            return 0;
        // Each further byte must look like 10xxxxxx and adds its low six bits: for C5 81 the lead
        // leaves 5, and 5 << 6 | 1 is U+0141.
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(text[at + k]);
            if ((c & 0xC0) != 0x80)
                return 0;
            u = (u << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are no letters.
        if ((len == 3 && u < 0x800) || (len == 4 && (u < 0x10000 || u > 0x10FFFF)) || (u >= 0xD800 && u <= 0xDFFF))
            return 0;
    }
    code_point = u;
    return static_cast<int>(len);
}

// An empty text counts as UTF-8. The step is the length just checked, so the scan stays on
// sequence starts.
bool IsUtf8(const std::string& text) {
    char32_t u;
    for (std::size_t i = 0; i < text.size();) {
        int len = Utf8Sequence(text, i, u);
        if (len == 0)
            return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

// All or nothing: the first bad sequence or missing character drops what was converted so far. An
// empty text is a success with an empty result, so test the optional, not the string.
std::optional<std::string> Utf8ToKindExact(const std::string& utf8, int kind) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t u;
        int len = Utf8Sequence(utf8, i, u);
        if (len == 0)
            return std::nullopt;
        i += static_cast<std::size_t>(len);
        int c = KindByte(u, kind);
        if (c < 0)
            return std::nullopt;
        out += static_cast<char>(c);
    }
    return out;
}

// The message window's control bytes: 0x02 highlight on, 0x01 off; two 0x01
// enclose a layout directive. Shown as «...» and {layout ...}.
std::string ScreenText(const std::string& bytes) {
    // plain gathers ordinary bytes until a control byte comes, then is converted and emptied;
    // every branch that writes a mark must flush it first, or the text would come out after its
    // mark. highlight decides what 0x01 means: 02 A 01 gives «A», while 01 x 01 with no highlight
    // on gives {x}.
    std::string out, plain;
    bool highlight = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x01 && !highlight) {
            auto end = bytes.find('\x01', i + 1);
            // Without a second 0x01 there is no directive, and the byte falls through to be shown
            // as a closing mark.
            if (end != std::string::npos) {
                out += MazoviaToUtf8(plain) + "{" + bytes.substr(i + 1, end - i - 1) + "}";
                plain.clear();
                // Leaves i on the closing 0x01; the loop's own step then passes it, so it is not
                // taken for the start of another directive.
                i = end;
                continue;
            }
        }
        if (c == 0x02 || c == 0x01) {
            out += MazoviaToUtf8(plain) + (c == 0x02 ? "\xC2\xAB" : "\xC2\xBB");
            plain.clear();
            highlight = c == 0x02;
            continue;
        }
        plain += static_cast<char>(c);
    }
    // The run after the last control byte is still waiting in plain. A highlight left open gets no
    // closing mark.
    return out + MazoviaToUtf8(plain);
}

bool IsKnownKind(int kind) { return kind >= 1 && kind <= 3; }

std::string HostPathToUtf8(const char* host_path) { return host_path ? MazoviaToUtf8(host_path) : std::string(); }

// Exact because a '?' put in for a letter would name a different path.
std::optional<std::string> Utf8ToHostPath(const std::string& utf8) { return Utf8ToKindExact(utf8, 1); }

// One byte in, one byte out, which lets convert_letters work in place. ASCII never changes, and
// neither does a byte moving between kinds 2 and 3, since both use the Windows-1250 table.
unsigned char ConvertLetter(unsigned char c, int from_kind, int to_kind) {
    if (c < 0x80 || from_kind == to_kind || (from_kind != 1 && to_kind != 1))
        return c;
    // A byte with no character of its own (unassigned in Windows-1250) has
    // no letter to become either; as 0 it would end the text there.
    char32_t u = KindChar(c, from_kind);
    int b = u == 0 ? -1 : KindByte(u, to_kind);
    return b < 0 ? '?' : static_cast<unsigned char>(b);
}

namespace {

// Copies src to dest converting every letter; dest may be src. Unknown
// kinds copy unchanged.
char* convert_letters(char* dest, const char* src, int from_kind, int to_kind) {
    if (!dest || !src)
        return nullptr;
    // Measured before the move: when the buffers overlap, the move may overwrite the end of src.
    std::size_t n = std::strlen(src);
    // Takes the NUL along, so dest needs strlen(src) + 1 bytes. The conversion below then runs on
    // dest alone and keeps the length.
    std::memmove(dest, src, n + 1);
    if (IsKnownKind(from_kind) && IsKnownKind(to_kind))
        for (std::size_t i = 0; i < n; ++i)
            dest[i] = static_cast<char>(ConvertLetter(static_cast<unsigned char>(dest[i]), from_kind, to_kind));
    return dest;
}

GLAVRO_PROVIDE(convert_letters, convert_letters);

}  // namespace
}  // namespace glavro
