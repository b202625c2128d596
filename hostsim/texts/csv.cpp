//===- csv.cpp - The CSV reader and writer --------------------------------===//
//
// The CSV reader reads the whole file first: the loads check every row
// before they store anything, and a file of 32767 goods is a few MiB.
//
//===----------------------------------------------------------------------===//
#include "hostsim/texts/csv.h"

#include <cstdio>

#include "hostsim/storage/fileio.h"
#include "hostsim/texts/letters.h"

namespace glavro {
namespace {

constexpr std::size_t kLargestCsv = 64u * 1024 * 1024;
constexpr std::size_t kShownBytes = 40;

// One character of a message: escaped when it would not show as itself.
void AppendShown(std::string& out, const std::string& text, std::size_t at, int len, char32_t u) {
    char hex[12];
    if (len == 0) {
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[at]));
        out += hex;
    } else if (u < 0x20 || u == 0x7F) {
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u));
        out += hex;
    } else if (u >= 0x80 && u <= 0x9F) {
        std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(u));
        out += hex;
    } else {
        out.append(text, at, static_cast<std::size_t>(len));
    }
}

// Escapes text up to limit bytes of it; sets cut when bytes were left.
std::string EscapedUpTo(const std::string& text, std::size_t limit, bool& cut) {
    std::string out;
    cut = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t u = 0;
        int len = Utf8Sequence(text, i, u);
        std::size_t used = len == 0 ? 1 : static_cast<std::size_t>(len);
        if (i + used > limit) {
            cut = true;
            break;
        }
        AppendShown(out, text, i, len, u);
        i += used;
    }
    return out;
}

std::string Split(const std::string& line, std::vector<std::string>& out) {
    out.clear();
    std::size_t i = 0;
    for (;;) {
        std::string f;
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size())
                    return "a quoted field lacks its closing quote";
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        f += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                f += line[i];
            }
            if (i < line.size() && line[i] != ';')
                return "a quoted field goes on after its closing quote";
        } else {
            for (; i < line.size() && line[i] != ';'; ++i) {
                if (line[i] == '"')
                    return "a quote inside a field that is not quoted";
                f += line[i];
            }
        }
        out.push_back(std::move(f));
        if (i >= line.size())
            return {};
        ++i;  // the ';'
    }
}

}  // namespace

std::string CsvReader::Open(const std::string& path) {
    path_ = path;
    bytes_.clear();
    at_ = 0;
    line_ = 0;
    // A path is opened by its Unicode name, which a path that is not UTF-8 lacks.
    FILE* f = IsUtf8(path) ? OpenFile(path, "rb") : nullptr;
    if (!f)
        return Escaped(path) + ": cannot be opened";
    char chunk[65536];
    std::size_t n;
    bool large = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes_.append(chunk, n);
        if (bytes_.size() > kLargestCsv) {
            large = true;
            break;
        }
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return Escaped(path) + ": cannot be read";
    if (large)
        return Escaped(path) + ": is larger than " + std::to_string(kLargestCsv / (1024 * 1024)) + " MiB";
    if (bytes_.rfind("\xEF\xBB\xBF", 0) == 0)
        at_ = 3;
    // Line ends after the last row end nothing; an empty line before them is refused.
    while (bytes_.size() > at_ && (bytes_.back() == '\n' || bytes_.back() == '\r'))
        bytes_.pop_back();
    return {};
}

bool CsvReader::NextLine(std::string& line, std::string& why) {
    why.clear();
    // The last line has no line end (cut in Open), so at_ passes the end.
    if (at_ >= bytes_.size())
        return false;
    std::size_t end = bytes_.find('\n', at_);
    if (end == std::string::npos)
        end = bytes_.size();
    line = bytes_.substr(at_, end - at_);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    at_ = end + 1;
    ++line_;
    // A CR without its LF ends lines on other systems; read as a byte it
    // would turn such a file into one long header, so it is named instead.
    if (line.find('\r') != std::string::npos)
        why = "CR line ends are not supported";
    return true;
}

bool CsvReader::NextRow(std::vector<std::string>& fields, std::string& why) {
    std::string line;
    if (!NextLine(line, why))
        return false;
    if (why.empty())
        why = line.empty() ? "empty line" : Split(line, fields);
    return true;
}

std::string CsvReader::Refuse(const std::string& reason) const {
    return Escaped(path_) + " line " + std::to_string(Line()) + ": " + reason;
}

std::string CsvRow(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? ";" : "") + CsvField(fields[i]);
    return out + "\n";
}

std::string Escaped(const std::string& text) {
    bool cut;
    return EscapedUpTo(text, text.size(), cut);
}

std::string ShownValue(const std::string& value) {
    bool cut;
    std::string shown = EscapedUpTo(value, kShownBytes, cut);
    return "\"" + shown + (cut ? "...\"" : "\"");
}

}  // namespace glavro
