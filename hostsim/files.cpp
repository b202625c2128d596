// Files and directories: shared open, file holders, the C runtime's stream
// operations, the data directory and paths. Streams are msvcrt.dll FILE*s,
// which the plug-in shares (it takes their descriptors with _fileno).
#include <io.h>
#include <share.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "host.h"
#include "letters.h"
#include "memory.h"
#include "registry.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

// The four sharing modes of _fsopen; fopen_share answers null for a value outside them, before any
// file is touched.
bool KnownShare(int share) {
    return share == _SH_DENYRW || share == _SH_DENYWR || share == _SH_DENYRD || share == _SH_DENYNO;
}

// r, w or a, then any of + b t: what the C runtime opens without complaint.
bool KnownMode(const char* mode) {
    // The test for an empty mode has to come before strchr, which also finds the terminating zero
    // of "rwa" and would let an empty mode pass.
    if (!mode || !mode[0] || !std::strchr("rwa", mode[0]))
        return false;
    for (const char* p = mode + 1; *p; ++p)
        if (!std::strchr("+bt", *p))
            return false;
    // At most three letters may follow the first: "rb" and "w+bt" pass, "rb+tb" does not. Repeats
    // are not checked, so "rbb" passes.
    return std::strlen(mode) <= 4;
}

// The last six arguments are accepted and ignored; name, mode and share alone decide the result.
void* fopen_share(const char* name, const char* mode, int share, int, int, int, int, int, int) {
    if (!name || !*name || !KnownMode(mode) || !KnownShare(share))
        return nullptr;
    return _fsopen(ResolvePath(name).c_str(), mode, share);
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
// Holder is laid straight over the caller's memory, so a larger struct would write past the end of
// it.
static_assert(sizeof(Holder) == sdk::kFileHolderSize);

// Keyed by address, so one piece of memory counts as one holder at a time; the serial only names
// it in the leak report.
std::map<void*, int> g_holders;  // live holder -> serial
int g_holder_serial = 0;

Holder* Live(void* holder, const char* service) {
    if (!holder)
        return nullptr;
    auto* h = static_cast<Holder*>(holder);
    // The map is asked first, so the mark is read only at an address where a holder was made. The
    // mark then catches a holder whose memory was overwritten since.
    if (!g_holders.count(holder) || h->mark != kHolderMark) {
        Show(std::string("[host] ") + service + " of a file holder that was not made or was already ended");
        return nullptr;
    }
    return h;
}

void* file_holder_create(void* holder, void* stream) {
    if (!holder)
        return nullptr;
    auto* h = static_cast<Holder*>(holder);
    // Memory that is not in the map may hold anything, so its fields are looked at only after the
    // lookup. The message does not stop the call: the new holder is written over the old one.
    if (g_holders.count(holder) && h->mark == kHolderMark && h->owns && h->stream)
        Show("[host] file_holder_create over a live holder that still owns a stream (that stream stays open)");
    *h = Holder{kHolderMark, static_cast<FILE*>(stream), 1, 0};
    // Making a holder again at the same address replaces its serial, so the stop reports it once.
    g_holders[holder] = ++g_holder_serial;
    return holder;
}

void* file_holder_release(void* holder) {
    Holder* h = Live(holder, "file_holder_release");
    if (!h)
        return nullptr;
    // Release passes the stream to the caller but keeps the holder live: it must still be
    // destroyed. A second release answers null.
    FILE* s = h->owns ? h->stream : nullptr;
    h->stream = nullptr;
    h->owns = 0;
    return s;
}

void file_holder_destroy(void* holder) {
    Holder* h = Live(holder, "file_holder_destroy");
    if (!h)
        return;
    // After a release owns is 0, so the stream handed out is left for its new owner to close.
    if (h->owns && h->stream)
        std::fclose(h->stream);
    *h = Holder{};
    g_holders.erase(holder);
}

OnStart g_forget_holders([] {
    g_holders.clear();
    g_holder_serial = 0;
});

// Holders still live at the stop: their owner forgot to end them.
OnStop g_report_holders([] {
    int n = 0;
    for (auto& [holder, serial] : g_holders) {
        auto* h = static_cast<Holder*>(holder);
        Show("[host] leak: file holder " + std::to_string(serial) + " was never ended" +
             (h->mark == kHolderMark && h->owns && h->stream ? " (it still owns an open stream)" : ""));
        ++n;
    }
    return n;
});

// --- streams -----------------------------------------------------------------

int file_read(void* data, int size, int count, void* stream) {
    // Negative sizes are refused here because the casts to size_t would turn them into huge ones.
    // The answer counts whole items, not bytes: with size 4, count 10 and 22 bytes left it is 5.
    if (!data || !stream || size <= 0 || count <= 0)
        return 0;
    return static_cast<int>(std::fread(data, static_cast<size_t>(size), static_cast<size_t>(count),
                                       static_cast<FILE*>(stream)));
}

int file_write(const void* data, int size, int count, void* stream) {
    if (!data || !stream || size <= 0 || count <= 0)
        return 0;
    return static_cast<int>(std::fwrite(data, static_cast<size_t>(size), static_cast<size_t>(count),
                                        static_cast<FILE*>(stream)));
}

// A null stream answers -1, the same value as EOF from a failed fclose.
int file_close(void* stream) { return stream ? std::fclose(static_cast<FILE*>(stream)) : -1; }

int file_seek(void* stream, long offset, int origin) {
    if (!stream || (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END))
        return -1;
    return std::fseek(static_cast<FILE*>(stream), offset, origin) == 0 ? 0 : -1;
}

// By the descriptor's handle, so a descriptor that is not open answers -1
// without the C runtime's invalid-parameter path.
long file_length(int descriptor) {
    if (descriptor < 0 || descriptor >= 2048)
        return -1;
    intptr_t handle = _get_osfhandle(descriptor);
    if (handle == -1 || handle == 0)
        return -1;
    LARGE_INTEGER size;
    // long has 32 bits on Windows, so 2147483647 bytes is the longest length that can be answered;
    // a file one byte longer gives -1.
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(handle), &size) || size.QuadPart > 0x7FFFFFFF)
        return -1;
    return static_cast<long>(size.QuadPart);
}

char* file_gets(char* buffer, int size, void* stream) {
    if (!buffer || !stream || size <= 0)
        return nullptr;
    // Reads at most size - 1 characters and keeps the newline; null at the end of the file when
    // nothing was read.
    return std::fgets(buffer, size, static_cast<FILE*>(stream));
}

int stream_notify(void* stream) { return stream ? 1 : 0; }

// --- directories and paths -----------------------------------------------------

std::string g_data_directory;

const char* data_directory() {
    // The text is kept in a global so that the returned pointer outlives the call; the next call
    // overwrites it.
    g_data_directory = DataDirectoryWindows();
    return g_data_directory.c_str();
}

char* path_append(char* path, const char* text) {
    if (!path)
        return nullptr;
    if (!text)
        return path;
    std::size_t n = std::strlen(path);
    // The separator takes the place of the terminating zero, and strcpy then ends the text anew:
    // "C:\data" and "a.txt" give "C:\data\a.txt". The caller's buffer must have room for all of
    // it.
    if (n > 0 && path[n - 1] != '\\')
        path[n++] = '\\';
    std::strcpy(path + n, text);
    return path;
}

int make_directory_path(const char* path) {
    if (!path)
        return 0;
    std::string p = path;
    // What follows the last separator is taken as a file name and not created: "a\b\c.txt" makes
    // a\b, and so does "a\b\".
    std::size_t last = p.find_last_of("\\/");
    if (last == std::string::npos)
        return 1;
    std::string dir = p.substr(0, last);
    // A root or a bare drive has nothing to create: "C:\x.txt" leaves "C:" and counts as success.
    if (dir.empty() || (dir.size() == 2 && dir[1] == ':'))
        return 1;
    fs::path full = ResolvePath(dir);
    std::error_code ec;
    fs::create_directories(full, ec);
    // The outcome is judged by whether the directory is there now, since create_directories also
    // returns false when it already existed. A plain file of that name ends in 0.
    if (fs::is_directory(full, ec))
        return 1;
    Show("[host] cannot make the directory " + Cp1250ToUtf8(full.string()));
    return 0;
}

GLAVRO_PROVIDE(fopen_share, fopen_share);
GLAVRO_PROVIDE(file_holder_create, file_holder_create);
GLAVRO_PROVIDE(file_holder_release, file_holder_release);
GLAVRO_PROVIDE(file_holder_destroy, file_holder_destroy);
GLAVRO_PROVIDE(file_read, file_read);
GLAVRO_PROVIDE(file_write, file_write);
GLAVRO_PROVIDE(file_close, file_close);
GLAVRO_PROVIDE(file_seek, file_seek);
GLAVRO_PROVIDE(file_length, file_length);
GLAVRO_PROVIDE(file_gets, file_gets);
GLAVRO_PROVIDE(stream_notify, stream_notify);
GLAVRO_PROVIDE(data_directory, data_directory);
GLAVRO_PROVIDE(path_append, path_append);
GLAVRO_PROVIDE(make_directory_path, make_directory_path);

}  // namespace
}  // namespace glavro
