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
#include <vector>

namespace glavro {

/// The records of csv, each with its line feed.
inline std::vector<std::string> JournalRecords(const std::string& csv) {
    std::vector<std::string> records;
    std::string record;
    bool quoted = false;
    for (char c : csv) {
        record += c;
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted) {
            records.push_back(record);
            record.clear();
        }
    }
    if (!record.empty())
        records.push_back(record);
    return records;
}

/// The records that after holds beyond before. The journal only grows; when
/// after does not begin with before, every record of after but its header
/// line counts as new.
inline std::vector<std::string> AddedJournalRecords(const std::string& before, const std::string& after) {
    bool grew = after.compare(0, before.size(), before) == 0;
    std::vector<std::string> added = JournalRecords(grew ? after.substr(before.size()) : after);
    if (!grew && !added.empty())
        added.erase(added.begin());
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

/// Whether a journal record (warehouse;goods;code;old net;old gross;new
/// net;new gross;description) sets the goods to the prices they already
/// had.
inline bool SamePrices(const std::string& record) {
    std::vector<std::string> fields = RecordFields(record);
    return fields.size() >= 7 && fields[3] == fields[5] && fields[4] == fields[6];
}

}  // namespace glavro
