//===- fileio.cpp - Files of the stand-in host ----------------------------===//
//
// Unicode opens, checked flushes and closes, one-step replacement.
//
//===----------------------------------------------------------------------===//
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "hostsim/storage/fileio.h"

#include <set>
#include <string>

namespace fs = std::filesystem;

namespace glavro {
namespace {

bool (*g_flush_fault)() = nullptr;
bool (*g_write_out)() = nullptr;

// Files flushed to the system whose forcing to the disk waits for SyncFiles.
std::set<FILE*> g_unsynced;

std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

// This C runtime's fclose answers 0 even when its last flush failed, so the
// flush and the error state are checked before closing.
bool Flush(FILE* f, bool durable) {
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    if (ok && durable) {
        intptr_t h = _get_osfhandle(_fileno(f));
        ok = h != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(h));
    }
    return ok;
}

}  // namespace

// By the platform's own conversion, which refuses bytes that are not UTF-8
// instead of throwing: such a path names no file, so every open of it fails.
fs::path FsPath(const std::string& utf8) {
    if (utf8.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return fs::path(w);
}

std::string Utf8Of(const fs::path& p) {
    std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

std::size_t FullPathLength(const std::string& utf8_path) {
    std::wstring w = FsPath(utf8_path).wstring();
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    // The answer counts the NUL; on failure the path as it is.
    return n > 0 ? n - 1 : w.size();
}

FILE* OpenFile(const std::string& utf8_path, const char* mode) {
    if (!mode)
        return nullptr;
    return _wfopen(FsPath(utf8_path).c_str(), Wide(mode).c_str());
}

FILE* OpenSharedFile(const std::string& utf8_path, const char* mode, int share) {
    if (!mode)
        return nullptr;
    return _wfsopen(FsPath(utf8_path).c_str(), Wide(mode).c_str(), share);
}

FILE* OpenAppendFile(const std::string& utf8_path) {
    fs::path p = FsPath(utf8_path);
    if (p.empty())
        return nullptr;
    HANDLE h = CreateFileW(p.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY | _O_WRONLY);
    if (fd == -1) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, "ab");
    if (!f)
        _close(fd);
    return f;
}

std::string ReadWholeFile(const std::string& utf8_path, std::string& bytes) {
    bytes.clear();
    FILE* f = OpenFile(utf8_path, "rb");
    if (!f)
        return "cannot be opened";
    bool read = ReadRest(f, bytes);
    std::fclose(f);
    return read ? "" : "cannot be read";
}

bool ReadRest(FILE* f, std::string& bytes) {
    bytes.clear();
    // One read into room made for the whole file, then what it may have
    // grown by since.
    long long length = _filelengthi64(_fileno(f));
    long long at = _ftelli64(f);
    if (length > at && at >= 0 && static_cast<unsigned long long>(length - at) < bytes.max_size()) {
        bytes.resize(static_cast<std::size_t>(length - at));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    }
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.append(chunk, n);
    if (std::ferror(f) != 0) {
        bytes.clear();
        return false;
    }
    return true;
}

void SetFlushFault(bool (*should_fail)()) { g_flush_fault = should_fail; }

bool FlushFile(FILE* f, bool durable) {
    if (!f)
        return false;
    bool ok = Flush(f, durable);
    // An injected failure stands for a full disk: the host takes the write
    // as failed, whatever reached the file.
    if (g_flush_fault && g_flush_fault())
        ok = false;
    return ok;
}

bool FlushFileLater(FILE* f) {
    if (!FlushFile(f, false))
        return false;
    g_unsynced.insert(f);
    return true;
}

void SetHeldWrites(bool (*write_out)()) { g_write_out = write_out; }

bool SyncFiles() {
    bool ok = !g_write_out || g_write_out();
    for (FILE* f : g_unsynced)
        ok = FlushFile(f, true) && ok;
    g_unsynced.clear();
    return ok;
}

bool CloseFile(FILE* f, bool durable) {
    if (!f)
        return false;
    durable = g_unsynced.erase(f) != 0 || durable;
    bool ok = FlushFile(f, durable);
    return std::fclose(f) == 0 && ok;
}

bool CloseShownFile(FILE* f) {
    if (!f)
        return false;
    bool ok = Flush(f, false);
    return std::fclose(f) == 0 && ok;
}

std::string ReplaceWholeFile(const std::string& utf8_path, const std::function<bool(FILE*)>& write) {
    std::string tmp = utf8_path + ".tmp";
    // A .tmp the platform would write but not move or remove would leave the
    // old file at its mercy: refused before anything is written.
    if (FullPathLength(tmp) > kLongestPath)
        return "cannot be written: the path of its temporary file " + tmp + " is longer than " +
               std::to_string(kLongestPath) + " characters";
    fs::path wtmp = FsPath(tmp), wpath = FsPath(utf8_path);
    FILE* f = _wfopen(wtmp.c_str(), L"wb");
    if (!f)
        return "cannot be written";
    bool ok = write(f);
    ok = CloseFile(f, true) && ok;
    // One step that keeps the old file whole when it fails.
    ok = ok && MoveFileExW(wtmp.c_str(), wpath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileW(wtmp.c_str());
        return "cannot be written";
    }
    return {};
}

}  // namespace glavro
