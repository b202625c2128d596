//===- table_streams.h - Streams the host keeps on table files --*- C++ -*-===//
//
// The registry of the table streams the host opens for the plug-in
// (_fopensw_check, and the indexed files later): what each stream holds, one
// stream per file at a time, the report of streams never closed.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "hostsim/storage/catalogue.h"

namespace glavro {

/// One open table stream.
struct TableStream {
    std::string path;         ///< resolved, UTF-8
    std::string key;          ///< FileKey of the path
    const TableInfo* table;   ///< the catalogue's row
    int record_size;          ///< as the record buffer had it when opened
    int committed;            ///< the header's count
    int written;              ///< records the stream holds: committed and appended
    int serial;               ///< shown in the leak report
    const char* opened_by;    ///< the service that opened it
    std::vector<bool> goods;  ///< goods files: the goods numbers present
    int highest;              ///< goods files: the highest goods number
    bool index = false;       ///< an index file of fopen_ind (records: index entries)
};

/// The stream's record, or null when the host holds no such table stream.
TableStream* FindTableStream(const void* stream);
/// The stream open on the file with that key, or null.
TableStream* TableStreamOnFile(const std::string& key);
/// The table stream on a C runtime descriptor, or null.
FILE* TableStreamOfDescriptor(int descriptor);
/// Keeps a stream just opened; answers its record.
TableStream& KeepTableStream(FILE* f, TableStream s);
/// Closes and forgets a kept stream; records appended and never counted are
/// shown. False (shown) when the close failed.
bool CloseTableStream(FILE* f, const char* service);

}  // namespace glavro
