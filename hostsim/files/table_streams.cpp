//===- table_streams.cpp - Streams the host keeps on table files ----------===//
//
// Kept by their FILE*; forgotten (and closed) at every host start, reported
// at the stop when never closed.
//
//===----------------------------------------------------------------------===//
#include "hostsim/files/table_streams.h"

#include <io.h>

#include "hostsim/core/host.h"
#include "hostsim/core/live_objects.h"
#include "hostsim/storage/fileio.h"

namespace glavro {
namespace {

// Streams of a run before are not this run's; the stop has reported them.
LiveObjects<FILE*, TableStream> g_streams(
    [](FILE* const&, const TableStream& s) {
        return "[host] leak: table file " + s.path + " (stream " + std::to_string(s.serial) + " of " + s.opened_by +
               ") was never closed";
    },
    [](FILE* const& f, TableStream&) { std::fclose(f); });
LiveObjectHooks<g_streams> g_stream_hooks;

}  // namespace

TableStream* FindTableStream(const void* stream) {
    return g_streams.Find(static_cast<FILE*>(const_cast<void*>(stream)));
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
    s.serial = g_streams.NextSerial();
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
    g_streams.Erase(it);
    // Appends and counts were flushed as they were written; a failed close is
    // said all the same.
    if (!CloseFile(f, false)) {
        Show(std::string("[host] ") + service + ": " + path + " cannot be closed");
        return false;
    }
    return true;
}

}  // namespace glavro
