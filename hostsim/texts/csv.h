//===- csv.h - The CSV files of the stand-in host ---------------*- C++ -*-===//
//
// The CSV files of the stand-in host: reading a load file, writing fields and
// rows, and showing a file's values in messages.
//
// A CSV file is UTF-8 (a BOM allowed), ';' between fields, LF or CR LF line
// ends (line ends after the last row allowed), a header line first. A field
// may be quoted: "a;b", "" inside for a quote.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>
#include <vector>

namespace glavro {

/// One CSV file read whole, line by line.
class CsvReader {
public:
    /// Reads the file by its UTF-8 path; an empty text, or why it cannot be
    /// read ("PATH: cannot be opened").
    std::string Open(const std::string& path);
    /// The next line as it stands; false at the end. A line the reader
    /// refuses (a CR line end) answers true with why set.
    bool NextLine(std::string& line, std::string& why);
    /// The next line's fields; false at the end. A line that cannot be split
    /// answers true with why set.
    bool NextRow(std::vector<std::string>& fields, std::string& why);
    /// The number of the line read last (1 for the header); 1 before any.
    int Line() const { return line_ == 0 ? 1 : line_; }
    /// A refusal of the line read last: "PATH line N: REASON".
    std::string Refuse(const std::string& reason) const;

private:
    std::string path_;
    std::string bytes_;
    std::size_t at_ = 0;
    int line_ = 0;
};

/// Appends text to out as a CSV field: as it is, or in double quotes (each
/// quote doubled) when it holds a ';', a '"' or a line break.
inline std::string& AppendCsvField(std::string& out, const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos)
        return out.append(text);
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out += '"';
}

/// A text as a CSV field (AppendCsvField).
inline std::string CsvField(const std::string& text) {
    std::string out;
    AppendCsvField(out, text);
    return out;
}

/// Fields as one CSV line with its LF.
std::string CsvRow(const std::vector<std::string>& fields);

/// A text for a message: bytes that are not UTF-8 as \xHH, control
/// characters as \xHH (C0, DEL) or \uHHHH (C1), the rest as it is.
std::string Escaped(const std::string& text);
/// A value of a file as a message quotes it: escaped, in double quotes, cut
/// after 40 bytes of the value with "...".
std::string ShownValue(const std::string& value);

}  // namespace glavro
