//===- load_file.h - A load file read as records ----------------*- C++ -*-===//
//
// A load file of the data commands read as records of its table: the header
// checked against the column list, each row's fields stored in a record.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>
#include <vector>

#include "hostsim/shop/columns.h"
#include "hostsim/shop/whole_tables.h"
#include "hostsim/texts/csv.h"

namespace glavro {

/// The rows of one load file as records of a column list's table.
class LoadFile {
public:
    explicit LoadFile(const ColumnList& list);
    /// Reads the file and checks its header: the load names of the list, the
    /// optional ones at its end possibly left out. An empty text or the reason.
    std::string Open(const std::string& path);
    /// The next row as a record: zeroed, every column the file gives stored.
    /// False at the end; a refused row answers true with why set.
    bool Next(Records& record, std::string& why);
    /// The line of the row read last.
    int Line() const { return csv_.Line(); }
    /// A refusal of the row read last: "FILE line N: REASON".
    std::string Refuse(const std::string& reason) const { return csv_.Refuse(reason); }

private:
    const ColumnList& list_;
    CsvReader csv_;
    std::vector<std::string> names_;     // header names of a full file
    std::vector<std::string> optional_;  // those that may be left out
    std::size_t given_ = 0;              // header names this file gives
};

}  // namespace glavro
