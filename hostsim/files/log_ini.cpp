//===- log_ini.cpp - The log and the ini files of the data directory ------===//
//
// log_append and ini_access. Their file names come in the host's letters.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/core/tally.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/texts/letters.h"

namespace glavro {
namespace {

// Answers 1 only when the whole line reached the file and the close succeeded, otherwise 0. A null
// or empty file name or a null line is turned away before anything is noted or opened; an empty
// line is accepted and adds just a line end.
int log_append(const char* file, const char* line) {
    if (!file || !*file || !line)
        return 0;
    // Stands before the file is opened, so a message counts even when the log cannot be written.
    Note(Seen::kMessage);
    std::string name = HostPathToUtf8(file);
    FILE* f = OpenFile(ResolvePath(name), "ab");
    // The "ab" mode is binary, so the CR LF has to be added by hand; nothing translates a bare LF.
    std::string bytes = std::string(line) + "\r\n";
    bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // CloseFile stands left of the && so that it runs after a short write too; in the other order
    // a failed write would skip the close.
    written = CloseFile(f, false) && written;
    if (!written) {
        Show("[host] log " + name + " cannot be written");
        return 0;
    }
    Show("[log " + name + "] " + Cp1250ToUtf8(line));
    return 1;
}

// --- ini files ---------------------------------------------------------------

constexpr int kIniDone = 0;
// Nonzero means failure here, the reverse of log_append, whose 1 means success.
constexpr int kIniNotDone = 1;

// Takes off blanks and tabs only; a text of nothing else becomes empty.
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The casts to unsigned char are needed because tolower is undefined for negative values, which
// letters above 127 become where char is signed.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The lines of a file without their line ends (LF or CR LF); false when the
// file cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    std::string all;
    bool ok = ReadWholeFile(path, all).empty();
    std::size_t start = 0;
    // A line feed at the very end starts no further line: "a\r\nb\r\n" gives "a" and "b", and so
    // does the same text without its last line end.
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return ok;
}

// Blanks are dropped outside and inside the brackets, so " [ Main ] " gives "Main". The name may
// be null when only the kind of line matters, as in FindKey.
bool IsSection(const std::string& line, std::string* name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    if (name)
        *name = Trim(t.substr(1, t.size() - 2));
    return true;
}

// Index of the section's header line, or -1.
int FindSection(const std::vector<std::string>& lines, const std::string& section) {
    std::string name;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (IsSection(lines[i], &name) && SameName(name, section))
            return static_cast<int>(i);
    return -1;
}

// Index of the key's line within the section that starts at header, or -1;
// *last gets the section's last line that is not blank.
int FindKey(const std::vector<std::string>& lines, int header, const std::string& key, int* last, std::string* value) {
    *last = header;
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < lines.size(); ++i) {
        // The next header ends the search, so a key of the same name in a later section is not
        // taken.
        if (IsSection(lines[i], nullptr))
            break;
        std::string t = Trim(lines[i]);
        if (t.empty())
            continue;
        *last = static_cast<int>(i);
        // Comment lines are passed over only after *last has moved to them, so a new key goes
        // below the section's closing comments.
        if (t[0] == ';' || t[0] == '#')
            continue;
        // The first '=' parts key from value: "a=b=c" is key "a" with value "b=c".
        std::size_t eq = t.find('=');
        if (eq == std::string::npos || !SameName(Trim(t.substr(0, eq)), key))
            continue;
        if (value)
            *value = Trim(t.substr(eq + 1));
        return static_cast<int>(i);
    }
    return -1;
}

// How many values a scan format assigns (what a complete scan answers).
int AssignedConversions(const char* f) {
    // Example: "%d,%*s %5lf%%" gives 2, since %d and %5lf assign while %*s and %% do not.
    int n = 0;
    for (; *f; ++f) {
        if (*f != '%')
            continue;
        ++f;
        if (*f == '%')
            continue;
        bool assigns = *f != '*';
        if (!assigns)
            ++f;
        // The test of *f must come first: strchr also finds the terminating zero, and the loop
        // would run past the end of the format.
        while (*f && std::strchr("0123456789hlLqjztI", *f))
            ++f;
        // Leaving here matters, because the outer loop's ++f would step over the terminator.
        if (!*f)
            break;
        if (*f == '[') {
            ++f;
            if (*f == '^')
                ++f;
            // A ']' directly after "[" or "[^" belongs to the set and does not close it, as in
            // "%[^]]".
            if (*f == ']')
                ++f;
            while (*f && *f != ']')
                ++f;
            if (!*f)
                break;
        }
        // %n stores a number, but vsscanf leaves it out of its count.
        if (assigns && *f != 'n')
            ++n;
    }
    return n;
}

int IniRead(const std::string& path, const char* section, const char* key, const char* format, va_list values) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return kIniNotDone;
    int header = FindSection(lines, section);
    if (header < 0)
        return kIniNotDone;
    int last = 0;
    std::string value;
    if (FindKey(lines, header, key, &last, &value) < 0)
        return kIniNotDone;
    int wanted = AssignedConversions(format);
    int got = std::vsscanf(value.c_str(), format, values);
    // A partial scan counts as not done, though the values before the mismatch are already stored:
    // "%d,%d" on "5" gets 1 of 2. A format that assigns nothing succeeds only on a value that is
    // not empty.
    return got == wanted && (wanted > 0 || !value.empty()) ? kIniDone : kIniNotDone;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Writes the whole file anew through ReplaceWholeFile, so a failed write leaves
// the old file as it was; an empty text or the reason.
std::string WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    return ReplaceWholeFile(path, [&](FILE* f) {
        for (const std::string& l : lines) {
            std::string bytes = l + "\r\n";
            if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
                return false;
        }
        return true;
    });
}

int IniWrite(const std::string& path, const char* section, const char* key, const char* format, va_list values) {
    // Measuring uses up an argument list, so it works on a copy and leaves the original for the
    // real formatting.
    va_list copy;
    va_copy(copy, values);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0)
        return kIniNotDone;
    // One byte more than the text, for the terminator vsnprintf writes; the resize below drops it
    // again.
    std::string value(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(value.data(), value.size(), format, values);
    value.resize(static_cast<std::size_t>(size));
    std::string sec = section, k = key;
    // Names and values that would break the file's lines are refused.
    if (Trim(sec).empty() || Trim(k).empty() || HasLineBreak(sec) || HasLineBreak(k) || HasLineBreak(value) ||
        sec.find(']') != std::string::npos || k.find('=') != std::string::npos) {
        Show("[host] ini " + path + ": refused to write [" + Cp1250ToUtf8(sec) + "] " + Cp1250ToUtf8(k) +
             " (a line break, ']' or '=' where it cannot stand)");
        return kIniNotDone;
    }
    std::vector<std::string> lines;
    // The file is later replaced whole from these lines, so an existing file that cannot be read
    // must stop the write, or its other keys would be lost. A file not there yet starts with no
    // lines.
    if (GetFileAttributesW(FsPath(path).c_str()) != INVALID_FILE_ATTRIBUTES && !ReadLines(path, lines)) {
        Show("[host] ini " + path + " cannot be read; nothing written");
        return kIniNotDone;
    }
    std::string line = Trim(k) + "=" + value;
    int header = FindSection(lines, sec);
    if (header < 0) {
        lines.push_back("[" + Trim(sec) + "]");
        lines.push_back(line);
    } else {
        int last = 0;
        int at = FindKey(lines, header, k, &last, nullptr);
        // A found key keeps its place in the file. A new one goes right after the last line that
        // is not blank: with the header at 0, a key at 1 and a blank at 2, last is 1 and the line
        // is inserted at 2, above the blank.
        if (at >= 0)
            lines[static_cast<std::size_t>(at)] = line;
        else
            lines.insert(lines.begin() + last + 1, line);
    }
    if (std::string why = WriteLines(path, lines); !why.empty()) {
        Show("[host] ini " + path + " " + why);
        return kIniNotDone;
    }
    return kIniDone;
}

// The values must match the format in kind: pointers to fill for a read, the values themselves for
// a write. An unknown operation answers kIniNotDone and touches no file.
int ini_access(const char* file, int operation, const char* section, const char* key, const char* format,
               va_list values) {
    if (!file || !*file || !section || !key || !format)
        return kIniNotDone;
    std::string path = ResolvePath(HostPathToUtf8(file));
    if (operation == sdk::kIniRead)
        return IniRead(path, section, key, format, values);
    if (operation == sdk::kIniWrite)
        return IniWrite(path, section, key, format, values);
    return kIniNotDone;
}

GLAVRO_PROVIDE(log_append, log_append);
GLAVRO_PROVIDE(ini_access, ini_access);

}  // namespace
}  // namespace glavro
