//===- shop.cpp - The shop directory --------------------------------------===//
//
// init and the check that a shop is there, by the directory's Unicode path.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/shop.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/system.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

// Whether dir holds any entry, by the platform's own listing (the C++
// library's directory walk gives wrong answers past 259 characters). A
// listing that fails is a failure, never "not empty".
bool IsEmpty(const fs::path& dir, const std::string& shown) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir.wstring() + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        Fail("cannot read the data directory " + shown + ": " + SystemMessage(GetLastError()));
    bool empty = true;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            empty = false;
            break;
        }
    } while (FindNextFileW(h, &found));
    DWORD error = empty ? GetLastError() : ERROR_NO_MORE_FILES;
    FindClose(h);
    if (error != ERROR_NO_MORE_FILES)
        Fail("cannot read the data directory " + shown + ": " + SystemMessage(error));
    return empty;
}

static_assert(kLongestDataDirectory + sizeof "\\pricelist2147483647.idx.tmp" - 1 == kLongestPath);

}  // namespace

void RequireDataDirectoryLength(const std::string& data_dir) {
    // Every file of the shop, a table's or a list's temporary one included,
    // must stay within the paths the host writes.
    std::size_t length = FullPathLength(data_dir);
    if (length > kLongestDataDirectory)
        Fail("the data directory " + data_dir + " is " + std::to_string(length) + " characters long, more than the " +
             std::to_string(kLongestDataDirectory) + " the host takes (the paths of its files must stay within " +
             std::to_string(kLongestPath) + "); nothing was done");
}

void InitShop(const std::string& data_dir) {
    // Before anything is made: a shop no later command would open is none.
    RequireDataDirectoryLength(data_dir);
    fs::path dir = FsPath(data_dir);
    std::error_code made, seen;
    fs::create_directories(dir, made);
    if (!fs::is_directory(dir, seen))
        Fail("cannot make the data directory " + data_dir + ": " + (made ? made : seen).message());
    if (!IsEmpty(dir, data_dir))
        Fail("the data directory " + data_dir + " is not empty");
    // The code table, empty, marks the directory as a shop. Not the
    // warehouses table: config set holds warehouses against one that is there.
    if (std::string why = WriteTableFile(Utf8Of(dir / kCodesFile), sdk::kTableCodes, sdk::code_record::kSize, {});
        !why.empty())
        Fail("cannot make the shop's " + std::string(kCodesFile) + " in " + data_dir + ": " + why);
    std::printf("glavro: data directory %s is ready\n", data_dir.c_str());
    std::fflush(stdout);
}

void RequireShop(const std::string& data_dir) {
    fs::path dir = FsPath(data_dir);
    std::error_code ec;
    fs::file_status status = fs::status(dir, ec);
    if (fs::exists(status) && !fs::is_directory(status))
        Fail("the data directory " + data_dir + " is a file, not a directory: no shop here");
    if (!fs::is_directory(status))
        Fail("the data directory " + data_dir + " does not exist: no shop here; run init");
    RequireDataDirectoryLength(data_dir);
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir.wstring() + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        Fail("cannot read the data directory " + data_dir + ": " + SystemMessage(GetLastError()));
    FindClose(h);
    // A shop holds the host's code table (init makes it) or its warehouses
    // table: any other directory gets none of the host's files.
    for (const char* table : {kWarehousesFile, kCodesFile}) {
        DWORD attributes = GetFileAttributesW((dir / table).wstring().c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
    }
    Fail("the data directory " + data_dir + " is no shop: it holds neither " + kCodesFile + " nor " + kWarehousesFile +
         " (init makes a shop in an empty directory)");
}

}  // namespace glavro
