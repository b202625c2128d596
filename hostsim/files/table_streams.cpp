//===- table_streams.cpp - Streams the host keeps on table files ----------===//
//
// Kept by their FILE*; forgotten (and closed) at every host start, reported
// at the stop when never closed.
//
//===----------------------------------------------------------------------===//
#include "hostsim/files/table_streams.h"

#include <io.h>

#include <map>

#include "hostsim/storage/fileio.h"
#include "hostsim/core/host.h"

namespace glavro {
namespace {

std::map<FILE*, TableStream> g_streams;
int g_serial = 0;

// Streams of a run before are not this run's; the stop has reported them.
OnStart g_forget([] {
    for (auto& [f, s] : g_streams)
        std::fclose(f);
    g_streams.clear();
    g_serial = 0;
});

OnStop g_report([] {
    for (auto& [f, s] : g_streams)
        Show("[host] leak: table file " + s.path + " (stream " + std::to_string(s.serial) + " of " + s.opened_by +
             ") was never closed");
    return static_cast<int>(g_streams.size());
});

}  // namespace

TableStream* FindTableStream(const void* stream) {
    auto it = g_streams.find(static_cast<FILE*>(const_cast<void*>(stream)));
    return it == g_streams.end() ? nullptr : &it->second;
}

TableStream* TableStreamOnFile(const std::string& key) {
    for (auto& [f, s] : g_streams)
        if (s.key == key)
            return &s;
    return nullptr;
}

FILE* TableStreamOfDescriptor(int descriptor) {
    for (auto& [f, s] : g_streams)
        if (_fileno(f) == descriptor)
            return f;
    return nullptr;
}

TableStream& KeepTableStream(FILE* f, TableStream s) {
    s.serial = ++g_serial;
    return g_streams[f] = std::move(s);
}

bool CloseTableStream(FILE* f, const char* service) {
    auto it = g_streams.find(f);
    if (it == g_streams.end())
        return false;
    const TableStream& s = it->second;
    if (s.written > s.committed)
        Show(std::string("[host] ") + service + ": " + std::to_string(s.written - s.committed) +
             " records appended to " + s.path + " were never counted with write_record_count; the table keeps " +
             std::to_string(s.committed));
    std::string path = s.path;
    g_streams.erase(it);
    // Appends and counts were flushed as they were written; a failed close is
    // said all the same.
    if (!CloseFile(f, false)) {
        Show(std::string("[host] ") + service + ": " + path + " cannot be closed");
        return false;
    }
    return true;
}

}  // namespace glavro
