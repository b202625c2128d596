#include "fileio.h"

#include <io.h>
#include <windows.h>
// windows.h names the platform call ReplaceFile too; ours is glavro::ReplaceFile.
#undef ReplaceFile

#include <string>

#include "letters.h"

namespace fs = std::filesystem;

namespace glavro {

fs::path FsPath(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Of(const fs::path& p) {
    std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

FILE* OpenFile(const std::string& utf8_path, const char* mode) {
    if (!mode)
        return nullptr;
    std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(FsPath(utf8_path).c_str(), wmode.c_str());
}

bool FlushFile(FILE* f, bool durable) {
    if (!f)
        return false;
    // This C runtime's fclose answers 0 even when its last flush failed, so
    // the flush and the error state are checked before closing.
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    if (ok && durable) {
        intptr_t h = _get_osfhandle(_fileno(f));
        ok = h != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(h));
    }
    return ok;
}

bool CloseFile(FILE* f, bool durable) {
    if (!f)
        return false;
    bool ok = FlushFile(f, durable);
    return std::fclose(f) == 0 && ok;
}

std::string ReplaceFile(const std::string& utf8_path, const std::function<bool(FILE*)>& write) {
    std::string tmp = utf8_path + ".tmp";
    fs::path wtmp = FsPath(tmp), wpath = FsPath(utf8_path);
    FILE* f = _wfopen(wtmp.c_str(), L"wb");
    if (!f)
        return "cannot be written";
    bool ok = write(f);
    ok = CloseFile(f, true) && ok;
    // One step that keeps the old file whole when it fails.
    if (ok)
        ok = MoveFileExW(wtmp.c_str(), wpath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
        DeleteFileW(wtmp.c_str());
        return "cannot be written";
    }
    return {};
}

std::string HostPathToUtf8(const char* host_path) { return host_path ? MazoviaToUtf8(host_path) : std::string(); }

std::optional<std::string> Utf8ToHostPath(const std::string& utf8) { return Utf8ToKindExact(utf8, 1); }

}  // namespace glavro
