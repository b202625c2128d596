//===- dump.cpp - The dumps of the data commands --------------------------===//
//
// The dumps of the data commands: a table of the data directory as CSV, its
// columns in the order of the column list, and the price-change journal as
// it is.
//
//===----------------------------------------------------------------------===//
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "hostsim/core/host.h"
#include "hostsim/shop/columns.h"
#include "hostsim/shop/data_commands.h"
#include "hostsim/shop/fields.h"
#include "hostsim/shop/whole_tables.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/texts/csv.h"

namespace glavro {
namespace {

constexpr const char* kJournal = "journal";

// Empty, or why the index beside a table's file (a list's items) is no
// sound table file. An index behind its items (an append cut short between
// the two counts) still lists: the items are what the dump shows.
std::string CheckIndex(int table, int variant) {
    const TableInfo& t = TableRow(table);
    if (!t.index || !ShopFileExists(table, variant))
        return {};
    char name[64];
    std::snprintf(name, sizeof name, t.index, variant);
    std::vector<unsigned char> entries;
    if (std::string why = ReadTableFile(DataPath(name), table, kIndexEntrySize, entries); !why.empty())
        return name + (" " + why);
    return {};
}

std::string DumpTable(const ColumnList& list, int warehouse, std::string& csv) {
    int variant = 0;
    if (std::string why = VariantFor(list.table, warehouse, variant); !why.empty())
        return why;
    Records records;
    if (std::string why = ReadShopTable(list.table, variant, records); !why.empty())
        return why;
    if (std::string why = CheckIndex(list.table, variant); !why.empty())
        return why;
    std::vector<std::string> fields;
    for (const Column& c : list.columns)
        fields.push_back(c.name);
    csv = CsvRow(fields);
    EachRecord(records, list.table, [&](const unsigned char* r) {
        fields.clear();
        for (const Column& c : list.columns)
            fields.push_back(FieldText(c, r, variant));
        csv += CsvRow(fields);
    });
    return {};
}

std::string DumpJournal(std::string& csv) {
    std::string path = DataPath(kJournalFile);
    std::error_code ec;
    if (!std::filesystem::exists(FsPath(path), ec)) {
        csv = kJournalHeader;
        return {};
    }
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return std::string(kJournalFile) + (std::filesystem::is_directory(FsPath(path), ec)
                                                ? " is a directory, not the journal"
                                                : " cannot be opened");
    std::string bytes;
    bool read = ReadRest(f, bytes);
    std::fclose(f);
    if (!read)
        return std::string(kJournalFile) + " cannot be read";
    // The dump travels as a zero-terminated text.
    if (bytes.find('\0') != std::string::npos)
        return std::string(kJournalFile) + " holds a NUL byte";
    // An empty journal gets its header with its first line, as a new one.
    if (bytes.empty()) {
        csv = kJournalHeader;
        return {};
    }
    // Another file in its place, and a cut last line that the next change
    // would be joined to, are damage, not journal lines.
    std::string header = kJournalHeader;
    std::string header_crlf = header.substr(0, header.size() - 1) + "\r\n";
    if (bytes.compare(0, header.size(), header) != 0 && bytes.compare(0, header_crlf.size(), header_crlf) != 0)
        return std::string(kJournalFile) + " is not a price-change journal: its first line is not " +
               header.substr(0, header.size() - 1);
    if (bytes.back() != '\n')
        return std::string(kJournalFile) + " ends in a cut line (" +
               std::to_string(bytes.size() - bytes.rfind('\n') - 1) + " bytes after the last line end)";
    csv = std::move(bytes);
    return {};
}

}  // namespace

std::string DumpCsv(const std::string& what, int warehouse, std::string& csv) {
    csv.clear();
    if (DataDirectory().empty())
        return "the host is not started";
    std::string why, names;
    const ColumnList* list = nullptr;
    for (const ColumnList& l : kColumnLists) {
        if (what == TableRow(l.table).shown)
            list = &l;
        names += std::string(TableRow(l.table).shown) + ", ";
    }
    if (list)
        why = DumpTable(*list, warehouse, csv);
    else if (what == kJournal)
        why = DumpJournal(csv);
    else
        why = "nothing to dump as '" + Escaped(what) + "' (" + names + kJournal + ")";
    if (!why.empty())
        csv.clear();
    return why;
}

}  // namespace glavro
