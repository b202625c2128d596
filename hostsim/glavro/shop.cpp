// init and the check that a shop is there, by the directory's Unicode path.
#include "shop.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "exit_status.h"
#include "text.h"

namespace fs = std::filesystem;

namespace glavro {

void InitShop(const std::string& data_dir) {
    fs::path dir = PathOf(data_dir);
    std::error_code made, seen;
    fs::create_directories(dir, made);
    if (!fs::is_directory(dir, seen))
        Fail("cannot make the data directory " + data_dir + ": " + (made ? made : seen).message());
    // A directory that cannot be read is not "not empty": say what failed.
    std::error_code read;
    fs::directory_iterator first(dir, read);
    if (read)
        Fail("cannot read the data directory " + data_dir + ": " + read.message());
    if (first != fs::directory_iterator())
        Fail("the data directory " + data_dir + " is not empty");
    std::printf("glavro: data directory %s is ready\n", data_dir.c_str());
}

void RequireShop(const std::string& data_dir) {
    std::error_code ec;
    if (!fs::is_directory(PathOf(data_dir), ec))
        Fail("the data directory " + data_dir + " does not exist: no shop here; run init");
}

}  // namespace glavro
