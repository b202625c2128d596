//===- journal_lines.h - Journal records a run added ------------*- C++ -*-===//
//
// The price-change journal's records that a run added: the journal (as the
// host's `dump journal` gives it) before and after, compared. A record ends
// at a line feed outside double quotes, so a quoted description with a line
// break stays one record.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace glavro {

/// The records of csv, each with its line feed, as views into it.
inline std::vector<std::string_view> JournalRecordViews(std::string_view csv) {
    std::vector<std::string_view> records;
    // A line feed ends a record when the quotes before it are even; a
    // journal of a million records is read by memchr, not byte by byte.
    std::size_t begin = 0, quotes = 0;
    for (std::size_t from = 0; from < csv.size();) {
        const void* at = std::memchr(csv.data() + from, '\n', csv.size() - from);
        std::size_t end = at ? static_cast<std::size_t>(static_cast<const char*>(at) - csv.data()) : csv.size();
        quotes += static_cast<std::size_t>(std::count(csv.data() + from, csv.data() + end, '"'));
        from = end + 1;
        if (at && quotes % 2 == 0) {
            records.push_back(csv.substr(begin, from - begin));
            begin = from;
            quotes = 0;
        }
    }
    if (begin < csv.size())
        records.push_back(csv.substr(begin));
    return records;
}

/// The records of csv, each with its line feed.
inline std::vector<std::string> JournalRecords(const std::string& csv) {
    std::vector<std::string> records;
    for (std::string_view record : JournalRecordViews(csv))
        records.emplace_back(record);
    return records;
}

/// The records that after holds beyond before, as views into after. The
/// journal only grows; when after does not begin with before, every record
/// of after but its header line counts as new.
inline std::vector<std::string_view> AddedJournalRecordViews(std::string_view before, std::string_view after) {
    bool grew = after.compare(0, before.size(), before) == 0;
    std::vector<std::string_view> added = JournalRecordViews(grew ? after.substr(before.size()) : after);
    if (!grew && !added.empty())
        added.erase(added.begin());
    return added;
}

/// AddedJournalRecordViews, copied.
inline std::vector<std::string> AddedJournalRecords(const std::string& before, const std::string& after) {
    std::vector<std::string> added;
    for (std::string_view record : AddedJournalRecordViews(before, after))
        added.emplace_back(record);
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
    std::size_t n = 0, begin = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < record.size() && n < kFields; ++i) {
        if (record[i] == '"')
            quoted = !quoted;
        else if (record[i] == ';' && !quoted) {
            fields[n++] = record.substr(begin, i - begin);
            begin = i + 1;
        }
    }
    if (n < kFields)
        fields[n++] = record.substr(begin);
    return n == kFields && SameField(fields[3], fields[5]) && SameField(fields[4], fields[6]);
}

}  // namespace glavro
