//===- shop_tables.cpp - The shop's tables checked before an import -------===//
//
// Each table file the import reads is opened and its header checked as the
// host's services check it (storage/table_file.h); a missing file is no
// damage (a shop without lists has no file 931).
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/shop_tables.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "hostsim/glavro/exit_status.h"
#include "hostsim/storage/catalogue.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

// Empty, or why the file at path is no table file of t.
std::string TableFault(const fs::path& path, const TableInfo& t) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return "is a directory, not a table file";
    FILE* f = OpenFile(Utf8Of(path), "rb");
    if (!f)
        return "cannot be opened";
    TableHeader h{};
    std::string why = ReadTableHeader(f, t.table, t.record_size, h);
    std::fclose(f);
    return why;
}

}  // namespace

void CheckShopTables(const std::string& data_dir, int item) {
    if (item != 2 && item != 3)
        return;
    fs::path dir = FsPath(data_dir);
    auto refuse = [&](const fs::path& path, const TableInfo& t, const std::string& why) {
        Fail("the shop's table " + Utf8Of(path.filename()) + " (" + t.shown + ") " + why + ": run " +
             std::to_string(item) + " was not started and nothing was changed");
    };
    // File 931 for both: the run summary counts the lists before and after.
    const int tables[] = {sdk::kTableWarehouses, sdk::kTableCodes, sdk::kTablePriceLists};
    std::error_code ec;
    for (int table : tables) {
        const TableInfo& t = Table(table);
        fs::path p = dir / FsPath(TableFileName(t));
        if (fs::exists(fs::symlink_status(p, ec)))
            if (std::string why = TableFault(p, t); !why.empty())
                refuse(p, t, why);
    }
    // The goods files: every file named as one (letter case ignored), and
    // the one of each defined warehouse whatever it is; a directory of such
    // a name beside an undefined warehouse is no table of the shop.
    const TableInfo& goods = Table(sdk::kTableGoods);
    const TableInfo& warehouses = Table(sdk::kTableWarehouses);
    std::vector<unsigned char> records;
    std::set<int> defined;
    ReadTableFile(Utf8Of(dir / FsPath(TableFileName(warehouses))), warehouses.table, warehouses.record_size, records);
    for (std::size_t at = 0; at + warehouses.record_size <= records.size(); at += warehouses.record_size)
        defined.insert(RecordShort(records.data() + at, sdk::warehouse_record::kNumber));
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        int warehouse = -1;
        std::error_code kind;
        if (IsTableFileName(goods, Utf8Of(it->path().filename()), &warehouse) &&
            (it->is_regular_file(kind) || defined.count(warehouse)))
            if (std::string why = TableFault(it->path(), goods); !why.empty())
                refuse(it->path(), goods, why);
    }
    if (ec)
        Fail("the data directory " + data_dir + " cannot be listed: " + ec.message() + "; nothing was done");
}

}  // namespace glavro
