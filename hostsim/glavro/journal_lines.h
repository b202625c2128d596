//===- journal_lines.h - Journal records a run added ------------*- C++ -*-===//
//
// The price-change journal's records that a run added: the journal (as the
// host's `dump journal` gives it) before and after, compared. A record ends
// at a line feed outside double quotes, so a quoted description with a line
// break stays one record.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/glavro/byte_search.h"

namespace glavro {

/// Calls seen(record) for each record of csv, a view into it with its line
/// feed.
template <class Fn>
void EachJournalRecord(std::string_view csv, Fn seen) {
    const char* const end = csv.data() + csv.size();
    const char* begin = csv.data();
    bool quoted = false;
    for (const char* at = FindByte(begin, end, '"', '\n'); at < end; at = FindByte(at + 1, end, '"', '\n')) {
        if (*at == '"')
            quoted = !quoted;
        else if (!quoted) {
            seen(std::string_view(begin, static_cast<std::size_t>(at + 1 - begin)));
            begin = at + 1;
        }
    }
    if (begin < end)
        seen(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

/// The records of csv, each with its line feed.
inline std::vector<std::string> JournalRecords(const std::string& csv) {
    std::vector<std::string> records;
    EachJournalRecord(csv, [&](std::string_view record) { records.emplace_back(record); });
    return records;
}

/// Calls seen(record) for each record that after holds beyond before. The
/// journal only grows; when after does not begin with before, every record
/// of after but its header line counts as new.
template <class Fn>
void EachAddedJournalRecord(std::string_view before, std::string_view after, Fn seen) {
    const bool grew = after.compare(0, before.size(), before) == 0;
    bool header = !grew;
    EachJournalRecord(grew ? after.substr(before.size()) : after, [&](std::string_view record) {
        if (header)
            header = false;
        else
            seen(record);
    });
}

/// The records that after holds beyond before, each with its line feed.
inline std::vector<std::string> AddedJournalRecords(const std::string& before, const std::string& after) {
    std::vector<std::string> added;
    EachAddedJournalRecord(before, after, [&](std::string_view record) { added.emplace_back(record); });
    return added;
}

/// The fields of a CSV record (a journal record, a dump's row), split at ';'
/// outside double quotes, its line end left out.
inline std::vector<std::string> RecordFields(const std::string& record) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : record) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted)
            fields.emplace_back();
        else if (c != '\n' && c != '\r')
            fields.back() += c;
    }
    return fields;
}

/// Whether two fields of a record are the same as RecordFields gives them:
/// line-end bytes left out wherever they stand.
inline bool SameField(std::string_view a, std::string_view b) {
    auto kept = [](std::string_view s, std::size_t& i) {
        while (i < s.size() && (s[i] == '\n' || s[i] == '\r'))
            ++i;
        return i < s.size();
    };
    std::size_t i = 0, j = 0;
    for (;; ++i, ++j) {
        bool more_a = kept(a, i), more_b = kept(b, j);
        if (!more_a || !more_b)
            return more_a == more_b;
        if (a[i] != b[j])
            return false;
    }
}

/// Whether a journal record (warehouse;goods;code;old net;old gross;new
/// net;new gross;description) sets the goods to the prices they already
/// had. Split as RecordFields splits, without copying: a summary takes it
/// for every record a run adds.
inline bool SamePrices(std::string_view record) {
    constexpr std::size_t kFields = 7;
    std::string_view fields[kFields];
    std::size_t n = 0;
    const char* const end = record.data() + record.size();
    const char* begin = record.data();
    bool quoted = false;
    for (const char* at = FindByte(begin, end, ';', '"'); at < end && n < kFields;
         at = FindByte(at + 1, end, ';', '"')) {
        if (*at == '"')
            quoted = !quoted;
        else if (!quoted) {
            fields[n++] = std::string_view(begin, static_cast<std::size_t>(at - begin));
            begin = at + 1;
        }
    }
    if (n < kFields)
        fields[n++] = std::string_view(begin, static_cast<std::size_t>(end - begin));
    return n == kFields && SameField(fields[3], fields[5]) && SameField(fields[4], fields[6]);
}

}  // namespace glavro
