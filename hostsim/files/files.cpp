//===- files.cpp - Files and directories of the plug-in -------------------===//
//
// Shared open, file holders, the C runtime's stream operations, the data
// directory and paths. Streams are msvcrt.dll FILE*s, which the plug-in shares
// (it takes their descriptors with _fileno). The host keeps every stream it
// opened, so a stream it never opened, or closed already, is shown and
// answered with the failure value instead of reaching the C runtime.
//
//===----------------------------------------------------------------------===//
#include <io.h>
#include <share.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "hostsim/core/host.h"
#include "hostsim/core/live_objects.h"
#include "hostsim/core/memory.h"
#include "hostsim/core/registry.h"
#include "hostsim/files/table_streams.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/texts/letters.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

bool KnownShare(int share) {
    return share == _SH_DENYRW || share == _SH_DENYWR || share == _SH_DENYRD || share == _SH_DENYNO;
}

// r, w or a, then any of + b t: what the C runtime opens without complaint.
bool KnownMode(const char* mode) {
    if (!mode || !mode[0] || !std::strchr("rwa", mode[0]))
        return false;
    for (const char* p = mode + 1; *p; ++p)
        if (!std::strchr("+bt", *p))
            return false;
    return std::strlen(mode) <= 4;
}

// --- streams of fopen_share ---------------------------------------------------
// A stream opened anew (mode w...) writes a file of its own beside its file,
// which its close moves over the file in one step: until then the old file
// stays as it was, and a write, a seek or the close that fails leaves it so.
// The name holds a letter the host's letters lack, so no path of the plug-in
// names it and no listing hands it out. What a host killed before the move
// leaves is removed by the next stream of the same file; one still open (of
// another stream or host) cannot be removed and is passed by.
constexpr const char kWriteMark[] =
    ".\xE2\x82\xAC"
    "wb-";  // ".€wb-"
constexpr const char kWriteEnd[] = ".tmp";
// Never reset: two streams of one file, in one process or two, never share
// their file.
int g_write_serial = 0;

std::string WriteFileOf(const std::string& path) {
    return path + kWriteMark + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++g_write_serial) +
           kWriteEnd;
}

void RemoveLeftovers(const std::string& path) {
    fs::path pattern = FsPath(path + kWriteMark + "*" + kWriteEnd);
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
        DeleteFileW((pattern.parent_path() / found.cFileName).c_str());
    while (FindNextFileW(h, &found));
    FindClose(h);
}

struct OpenStream {
    std::string path;  // resolved, UTF-8
    bool writes;       // opened for writing: its close is flushed to the disk
    int serial;
    std::string temp;     // of a stream opened anew: the file it writes; else empty
    bool spoilt = false;  // a write or seek failed, or its holder was not made
};
void RemoveTemporary(const std::string& temp);

// Streams of a run before are not this run's; the stop has reported them.
LiveObjects<FILE*, OpenStream> g_open(
    [](FILE* const&, const OpenStream& s) {
        return "[host] leak: file " + s.path + " (stream " + std::to_string(s.serial) +
               " of fopen_share) was never closed";
    },
    [](FILE* const& f, OpenStream& s) {
        std::fclose(f);
        if (!s.temp.empty())
            RemoveTemporary(s.temp);
    });
LiveObjectHooks<g_open> g_open_hooks;

OpenStream* Opened(void* stream) { return g_open.Find(static_cast<FILE*>(stream)); }

// A stream whose file is to stay as it was: a call on it failed.
void Spoil(void* stream) {
    if (OpenStream* s = Opened(stream))
        s->spoilt = true;
}

void* fopen_share(const char* name, const char* mode, int share, int, int, int, int, int, int) {
    if (!name || !*name || !KnownMode(mode) || !KnownShare(share))
        return nullptr;
    std::string path = ResolvePath(HostPathToUtf8(name));
    std::string temp;
    FILE* f = nullptr;
    if (mode[0] == 'w') {
        // A directory of that name is no file to write.
        std::error_code ec;
        if (fs::is_directory(FsPath(path), ec))
            return nullptr;
        RemoveLeftovers(path);
        temp = WriteFileOf(path);
        f = OpenSharedFile(temp, mode, share);
    } else {
        f = OpenSharedFile(path, mode, share);
    }
    if (f)
        g_open[f] = OpenStream{path, mode[0] != 'r' || std::strchr(mode, '+') != nullptr, g_open.NextSerial(), temp};
    if (f && mode[0] == 'r')
        NoteFileRead(path);
    return f;
}

// The stream when the host opened it and has not closed it: through
// fopen_share or as a table stream. Otherwise shown, and null.
FILE* Known(void* stream, const char* service) {
    if (!stream) {
        Show(std::string("[host] ") + service + ": no stream");
        return nullptr;
    }
    auto f = static_cast<FILE*>(stream);
    if (g_open.Has(f) || FindTableStream(f))
        return f;
    Show(std::string("[host] ") + service + ": a stream that the host did not open (or already closed)");
    return nullptr;
}

void RemoveTemporary(const std::string& temp) {
    std::error_code ec;
    fs::remove(FsPath(temp), ec);
}

// Closes a known stream and forgets it. A written stream is flushed to the
// disk first, so a full disk answers failure here; so is every write of the
// shop before it (a durable point): a file the plug-in wrote, such as the
// archive copy of a price file, is never on the disk before the prices taken
// from that file. A stream opened anew then takes its file's place, unless
// anything of it failed: then its file is removed and the old one stays.
bool CloseKnown(FILE* f, const char* service) {
    auto it = g_open.find(f);
    if (it == g_open.end())
        return CloseTableStream(f, service);
    OpenStream s = it->second;
    g_open.Erase(it);
    bool synced = !s.writes || SyncFiles();
    if (!synced)
        Show(std::string("[host] ") + service + ": the shop's writes before " + s.path + " cannot be put on the disk");
    bool ok = s.writes ? CloseFile(f, true) : std::fclose(f) == 0;
    if (!ok)
        Show(std::string("[host] ") + service + ": " + s.path + " cannot be written whole");
    ok = ok && synced;
    if (s.temp.empty())
        return ok;
    if (ok && !s.spoilt) {
        if (MoveFileExW(FsPath(s.temp).c_str(), FsPath(s.path).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        Show(std::string("[host] ") + service + ": " + s.path +
             " cannot be replaced by what was written; it stays as it was");
    }
    RemoveTemporary(s.temp);
    return false;
}

// --- file holders ------------------------------------------------------------
// The holder lies in the caller's 16 bytes: a mark, the stream, whether the
// holder still owns it. The host also keeps the live holders, so a holder
// that was never made or was already ended is recognised.

constexpr std::uint32_t kHolderMark = 0x44484C47;  // "GLHD"

struct Holder {
    std::uint32_t mark;
    FILE* stream;
    std::uint32_t owns;
    std::uint32_t reserved;
};
static_assert(sizeof(Holder) == sdk::kFileHolderSize);

// Holders still live at the stop: their owner forgot to end them.
LiveObjects<void*, int> g_holders(  // live holder -> serial
    [](void* const& holder, const int& serial) {
        auto* h = static_cast<const Holder*>(holder);
        return "[host] leak: file holder " + std::to_string(serial) + " was never ended" +
               (h->mark == kHolderMark && h->owns && h->stream ? " (it still owns an open stream)" : "");
    });
LiveObjectHooks<g_holders> g_holder_hooks;

Holder* Live(void* holder, const char* service) {
    if (!holder)
        return nullptr;
    auto* h = static_cast<Holder*>(holder);
    if (!g_holders.Has(holder) || h->mark != kHolderMark) {
        Show(std::string("[host] ") + service + " of a file holder that was not made or was already ended");
        return nullptr;
    }
    return h;
}

void* file_holder_create(void* holder, void* stream) {
    if (!holder)
        return nullptr;
    auto* h = static_cast<Holder*>(holder);
    if (g_holders.Has(holder) && h->mark == kHolderMark && h->owns && h->stream)
        Show("[host] file_holder_create over a live holder that still owns a stream (that stream stays open)");
    *h = Holder{kHolderMark, static_cast<FILE*>(stream), 1, 0};
    g_holders[holder] = g_holders.NextSerial();
    return holder;
}

// A holder not made, or a stream not given back, is an open that failed as
// its caller sees it: the stream, closed after it, leaves its file as it was.
void* file_holder_create_failing(void*, void* stream) {
    Spoil(stream);
    return nullptr;
}

void* file_holder_release(void* holder) {
    Holder* h = Live(holder, "file_holder_release");
    if (!h)
        return nullptr;
    FILE* s = h->owns ? h->stream : nullptr;
    h->stream = nullptr;
    h->owns = 0;
    return s;
}

void* file_holder_release_failing(void* holder) {
    if (g_holders.Has(holder))
        Spoil(static_cast<Holder*>(holder)->stream);
    return nullptr;
}

void file_holder_destroy(void* holder) {
    Holder* h = Live(holder, "file_holder_destroy");
    if (!h)
        return;
    if (h->owns && h->stream)
        if (FILE* f = Known(h->stream, "file_holder_destroy"))
            CloseKnown(f, "file_holder_destroy");
    *h = Holder{};
    g_holders.Erase(holder);
}

// --- stream operations ---------------------------------------------------------

int file_read(void* data, int size, int count, void* stream) {
    FILE* f = Known(stream, "file_read");
    if (!f || !data || size <= 0 || count <= 0)
        return 0;
    return static_cast<int>(std::fread(data, static_cast<size_t>(size), static_cast<size_t>(count), f));
}

int file_write(const void* data, int size, int count, void* stream) {
    FILE* f = Known(stream, "file_write");
    if (!f || !data || size <= 0 || count <= 0) {
        Spoil(stream);
        return 0;
    }
    int written = static_cast<int>(std::fwrite(data, static_cast<size_t>(size), static_cast<size_t>(count), f));
    if (written != count)
        Spoil(stream);
    return written;
}

// The injected failures of a written stream's calls leave its file as it was.
int file_write_failing(const void*, int, int, void* stream) {
    Spoil(stream);
    return 0;
}

int file_close(void* stream) {
    FILE* f = Known(stream, "file_close");
    return f && CloseKnown(f, "file_close") ? 0 : -1;
}

// An injected failure: the stream is closed all the same, and its file stays.
int file_close_failing(void* stream) {
    Spoil(stream);
    file_close(stream);
    return -1;
}

int file_seek(void* stream, long offset, int origin) {
    FILE* f = Known(stream, "file_seek");
    if (!f || (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) || std::fseek(f, offset, origin) != 0) {
        Spoil(stream);
        return -1;
    }
    return 0;
}

int file_seek_failing(void* stream, long, int) {
    Spoil(stream);
    return -1;
}

// By the descriptor of a stream the host opened, through its handle, so no
// other descriptor reaches the C runtime's invalid-parameter path.
long file_length(int descriptor) {
    bool known = TableStreamOfDescriptor(descriptor) != nullptr;
    for (auto it = g_open.begin(); !known && it != g_open.end(); ++it)
        known = _fileno(it->first) == descriptor;
    if (!known) {
        Show("[host] file_length: descriptor " + std::to_string(descriptor) +
             " is not of a stream that the host opened (or it was closed)");
        return -1;
    }
    intptr_t handle = _get_osfhandle(descriptor);
    if (handle == -1 || handle == 0)
        return -1;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(handle), &size) || size.QuadPart > 0x7FFFFFFF)
        return -1;
    return static_cast<long>(size.QuadPart);
}

char* file_gets(char* buffer, int size, void* stream) {
    FILE* f = Known(stream, "file_gets");
    if (!f || !buffer || size <= 0)
        return nullptr;
    return std::fgets(buffer, size, f);
}

int stream_notify(void* stream) { return Known(stream, "stream_notify") ? 1 : 0; }

// --- directories and paths -----------------------------------------------------

std::string g_data_directory;

// In the host's letters; a data directory with a letter they lack has no
// such form: shown, and null.
const char* data_directory() {
    std::optional<std::string> host = Utf8ToHostPath(DataDirectoryWindows());
    if (!host) {
        Show("[host] data_directory: " + DataDirectoryWindows() +
             " holds a letter that the host's letters (Mazovia) lack");
        return nullptr;
    }
    g_data_directory = *host;
    return g_data_directory.c_str();
}

char* path_append(char* path, const char* text) {
    if (!path)
        return nullptr;
    if (!text)
        return path;
    std::size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] != '\\')
        path[n++] = '\\';
    std::strcpy(path + n, text);
    return path;
}

int make_directory_path(const char* path) {
    if (!path)
        return 0;
    std::string p = HostPathToUtf8(path);
    std::size_t last = p.find_last_of("\\/");
    if (last == std::string::npos)
        return 1;
    std::string dir = p.substr(0, last);
    if (dir.empty() || (dir.size() == 2 && dir[1] == ':'))
        return 1;
    std::string full = ResolvePath(dir);
    std::error_code ec;
    fs::create_directories(FsPath(full), ec);
    if (fs::is_directory(FsPath(full), ec))
        return 1;
    Show("[host] cannot make the directory " + full);
    return 0;
}

GLAVRO_PROVIDE(fopen_share, fopen_share);
GLAVRO_PROVIDE(file_holder_create, file_holder_create);
GLAVRO_PROVIDE_FAILURE(file_holder_create, file_holder_create_failing);
GLAVRO_PROVIDE(file_holder_release, file_holder_release);
GLAVRO_PROVIDE_FAILURE(file_holder_release, file_holder_release_failing);
GLAVRO_PROVIDE(file_holder_destroy, file_holder_destroy);
GLAVRO_PROVIDE(file_read, file_read);
GLAVRO_PROVIDE(file_write, file_write);
GLAVRO_PROVIDE_FAILURE(file_write, file_write_failing);
GLAVRO_PROVIDE(file_close, file_close);
GLAVRO_PROVIDE_FAILURE(file_close, file_close_failing);
GLAVRO_PROVIDE(file_seek, file_seek);
GLAVRO_PROVIDE_FAILURE(file_seek, file_seek_failing);
GLAVRO_PROVIDE(file_length, file_length);
GLAVRO_PROVIDE(file_gets, file_gets);
GLAVRO_PROVIDE(stream_notify, stream_notify);
GLAVRO_PROVIDE(data_directory, data_directory);
GLAVRO_PROVIDE(path_append, path_append);
GLAVRO_PROVIDE(make_directory_path, make_directory_path);

}  // namespace
}  // namespace glavro
