//===- plugin_config.cpp - The plug-in's configuration record -------------===//
//
// The plug-in's configuration record by the host's own column list: shown,
// written field by field, and read for the input directory it names.
//
//===----------------------------------------------------------------------===//
#include "hostsim/shop/plugin_config.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "hostsim/core/host.h"
#include "hostsim/core/numbers.h"
#include "hostsim/shop/whole_tables.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/texts/letters.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

int ReadShort(const std::string& record, int offset) {
    auto lo = static_cast<unsigned char>(record[static_cast<std::size_t>(offset)]);
    auto hi = static_cast<unsigned char>(record[static_cast<std::size_t>(offset) + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
}

void WriteShort(std::string& record, int offset, int value) {
    record[static_cast<std::size_t>(offset)] = static_cast<char>(value & 0xFF);
    record[static_cast<std::size_t>(offset) + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A text field's bytes up to its NUL; a field without one ends at its last
// byte, which the plug-in reads as the NUL.
std::string FieldText(const std::string& record, const ConfigField& f) {
    std::string bytes = record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width - 1));
    return bytes.substr(0, bytes.find('\0'));
}

// Control bytes are written as \xNN, so a damaged field cannot garble the output.
std::string ShownText(const std::string& mazovia) {
    std::string out;
    for (unsigned char c : mazovia) {
        if (c < 0x20 || c == 0x7F) {
            char t[8];
            std::snprintf(t, sizeof t, "\\x%02X", c);
            out += t;
        } else {
            out += MazoviaToUtf8(std::string(1, static_cast<char>(c)));
        }
    }
    return out;
}

std::string FieldValue(const std::string& record, const ConfigField& f) {
    switch (f.kind) {
    case ConfigKind::kText:
        return ShownText(FieldText(record, f));
    case ConfigKind::kNumber:
        return std::to_string(ReadShort(record, f.offset));
    case ConfigKind::kWarehouseFlags: {
        std::string list;
        for (int w = f.min; w <= f.max; ++w)
            if (ReadShort(record, f.offset + 2 * (w - f.min)) != 0)
                list += (list.empty() ? "" : ",") + std::to_string(w);
        return list;
    }
    }
    return {};
}

std::string PutText(std::string& record, const ConfigField& f, const std::string& value) {
    std::optional<std::string> host = Utf8ToKindExact(value, 1);
    if (!host)
        return std::string(f.name) + ": '" + value +
               "' is not UTF-8 or holds a letter that the host's letters (Mazovia) lack";
    for (unsigned char c : *host)
        if (c < 0x20 || c == 0x7F)
            return std::string(f.name) + ": a control character is not allowed";
    if (host->size() > static_cast<std::size_t>(f.width - 1))
        return std::string(f.name) + " takes at most " + std::to_string(f.width - 1) + " characters, not " +
               std::to_string(host->size());
    std::string field = *host;
    field.resize(static_cast<std::size_t>(f.width), '\0');
    record.replace(static_cast<std::size_t>(f.offset), field.size(), field);
    return {};
}

std::string PutNumber(std::string& record, const ConfigField& f, const std::string& value) {
    auto n = PlainNumber(value, f.min, f.max);
    if (!n)
        return std::string(f.name) + " needs a number from " + std::to_string(f.min) + " to " + std::to_string(f.max) +
               ", not '" + value + "'";
    WriteShort(record, f.offset, static_cast<int>(*n));
    return {};
}

std::string PutFlags(std::string& record, const ConfigField& f, const std::string& value) {
    std::set<long long> chosen;
    for (std::size_t at = 0; !value.empty() && at <= value.size();) {
        std::size_t comma = value.find(',', at);
        std::string item = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        auto n = PlainNumber(item, f.min, f.max);
        if (!n)
            return std::string(f.name) + " needs warehouse numbers from " + std::to_string(f.min) + " to " +
                   std::to_string(f.max) + " separated by commas, not '" + value + "'";
        chosen.insert(*n);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    for (int w = f.min; w <= f.max; ++w)
        WriteShort(record, f.offset + 2 * (w - f.min), chosen.count(w) ? 1 : 0);
    return {};
}

std::string ConfigPath() { return DataPath(kConfigFile); }

// Empty, or why the plug-in refuses the katalog of record (its own rule):
// no NUL within the field, a control character, a character no directory
// name may hold, or a ':' anywhere but after a drive letter.
std::string KatalogFault(const std::string& record, const ConfigField& f) {
    std::string field = record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
    std::size_t end = field.find('\0');
    if (end == std::string::npos)
        return "katalog of " + std::string(kConfigFile) + " is not ended within its " + std::to_string(f.width) +
               " bytes";
    for (std::size_t i = 0; i < end; ++i) {
        auto c = static_cast<unsigned char>(field[i]);
        bool drive = c == ':' && i == 1 && std::isalpha(static_cast<unsigned char>(field[0])) &&
                     static_cast<unsigned char>(field[0]) < 0x80;
        if (c < 0x20 || c == 0x7F || (std::strchr("<>\"|?*:", c) && !drive))
            return "katalog of " + std::string(kConfigFile) + " holds " +
                   ShownText(std::string(1, static_cast<char>(c))) +
                   ", which no directory name may hold: the plug-in does not take it";
    }
    return {};
}

// The record of the file at path: an empty text and its bytes (the whole
// file), or the reason. A missing file gives `missing` and no bytes.
std::string ReadRecord(const std::string& path, std::string& bytes, bool& missing) {
    std::error_code ec;
    missing = !fs::exists(FsPath(path), ec) && !ec;
    if (missing)
        return {};
    if (std::string why = ReadWholeFile(path, bytes); !why.empty())
        return std::string(kConfigFile) + " " + why;
    if (bytes.size() < static_cast<std::size_t>(kConfigSize))
        return std::string(kConfigFile) + " holds " + std::to_string(bytes.size()) +
               (bytes.size() == 1 ? " byte" : " bytes") + ", fewer than the " + std::to_string(kConfigSize) +
               " of the record: the plug-in does not take it";
    return {};
}

// The record's named fields as NAME=VALUE lines (UTF-8, LF), in the order of
// the column list.
std::string ConfigText(const std::string& record) {
    std::string text;
    for (const ConfigField& f : kConfigFields)
        text += std::string(f.name) + "=" + FieldValue(record, f) + "\n";
    return text;
}

// Writes one NAME=VALUE (value in UTF-8) into record; an empty text, or the
// reason and record unchanged.
std::string SetConfigField(std::string& record, const std::string& assignment) {
    std::size_t eq = assignment.find('=');
    const ConfigField* f = eq == std::string::npos ? nullptr : ConfigFieldByName(assignment.substr(0, eq));
    if (!f) {
        std::string names;
        for (const ConfigField& g : kConfigFields)
            names += (names.empty() ? "" : ", ") + std::string(g.name);
        return "config set needs NAME=VALUE with a NAME of " + names + ", not '" + assignment + "'";
    }
    std::string value = assignment.substr(eq + 1);
    std::string changed = record;
    std::string why = f->kind == ConfigKind::kText     ? PutText(changed, *f, value)
                      : f->kind == ConfigKind::kNumber ? PutNumber(changed, *f, value)
                                                       : PutFlags(changed, *f, value);
    if (why.empty())
        record.swap(changed);
    return why;
}

// The shop's warehouses by number, each with its name (host letters, up to
// its NUL); an empty text or why warehouses.tab cannot be read.
std::string ShopWarehouses(std::map<int, std::string>& warehouses) {
    Records records;
    if (std::string why = ReadShopTable(sdk::kTableWarehouses, 0, records); !why.empty())
        return why;
    EachRecord(records, sdk::kTableWarehouses, [&](const unsigned char* r) {
        const char* name = reinterpret_cast<const char*>(r + sdk::warehouse_record::kName);
        std::size_t n = 0;
        while (n < static_cast<std::size_t>(sdk::warehouse_record::kNameWidth) && name[n])
            ++n;
        warehouses[RecordShort(r, sdk::warehouse_record::kNumber)] = std::string(name, n);
    });
    return {};
}

// Why a warehouse of field is refused: the shop does not have it. The
// plug-in would only fail at it in the next import.
std::string NotInShop(const char* field, int warehouse, const std::map<int, std::string>& warehouses) {
    std::string has;
    for (const auto& w : warehouses)
        has += (has.empty() ? "" : ", ") + std::to_string(w.first);
    return std::string(field) + ": the shop has no warehouse " + std::to_string(warehouse) + " (" +
           (has.empty() ? std::string("it has none") : "it has " + has) + ")";
}

// Holds the warehouses named by the assignments against the shop's table and
// fills nazwaMagNowych as the configuration dialog does: the warehouse's name
// cut to the field, "Brak nazwy" for none. A name set with it is kept. A shop
// without a warehouse table yet may be configured ahead of loading it.
std::string CheckWarehouses(std::string& record, const std::set<std::string>& named) {
    if ((!named.count("magazyny") && !named.count("magNowych")) || !ShopFileExists(sdk::kTableWarehouses))
        return {};
    std::map<int, std::string> warehouses;
    if (std::string why = ShopWarehouses(warehouses); !why.empty())
        return why;
    const ConfigField& flags = *ConfigFieldByName("magazyny");
    if (named.count("magazyny"))
        for (int w = flags.min; w <= flags.max; ++w)
            if (ReadShort(record, flags.offset + 2 * (w - flags.min)) != 0 && !warehouses.count(w))
                return NotInShop(flags.name, w, warehouses);
    if (!named.count("magNowych"))
        return {};
    const ConfigField& number = *ConfigFieldByName("magNowych");
    auto found = warehouses.find(ReadShort(record, number.offset));
    if (found == warehouses.end())
        return NotInShop(number.name, ReadShort(record, number.offset), warehouses);
    if (named.count("nazwaMagNowych"))
        return {};
    const ConfigField& name = *ConfigFieldByName("nazwaMagNowych");
    std::string field = found->second.empty() ? "Brak nazwy" : found->second;
    field.resize(static_cast<std::size_t>(name.width - 1));  // cut, or zeros to the field's end
    field.push_back('\0');
    record.replace(static_cast<std::size_t>(name.offset), field.size(), field);
    return {};
}

}  // namespace

const ConfigField* ConfigFieldByName(const std::string& name) {
    for (const ConfigField& f : kConfigFields)
        if (name == f.name)
            return &f;
    return nullptr;
}

std::string ShowConfig(std::string& text) {
    std::string bytes;
    bool missing = false;
    if (std::string why = ReadRecord(ConfigPath(), bytes, missing); !why.empty())
        return why;
    if (missing)
        return std::string("there is no ") + kConfigFile + " in " + DataDirectory() +
               ": the plug-in is not configured (config set makes the file)";
    text = ConfigText(bytes);
    return {};
}

std::string SetConfig(const std::vector<std::string>& assignments) {
    if (assignments.empty())
        return "config set needs at least one NAME=VALUE";
    std::string bytes;
    bool missing = false;
    if (std::string why = ReadRecord(ConfigPath(), bytes, missing); !why.empty())
        return why;
    if (missing)
        bytes.assign(static_cast<std::size_t>(kConfigSize), '\0');
    std::set<std::string> named;
    for (const std::string& a : assignments) {
        if (std::string why = SetConfigField(bytes, a); !why.empty())
            return why;
        std::string name = a.substr(0, a.find('='));
        if (!named.insert(name).second)
            return "config set names " + name + " twice";
    }
    if (std::string why = CheckWarehouses(bytes, named); !why.empty())
        return why;
    std::string why = ReplaceWholeFile(
        ConfigPath(), [&](FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
    return why.empty() ? why : std::string(kConfigFile) + " " + why;
}

std::string InputDirectory(const std::string& data_dir, std::string& directory) {
    std::error_code ec;
    std::string base = Utf8Of(fs::absolute(FsPath(data_dir), ec));
    std::string bytes;
    bool missing = false;
    if (std::string why = ReadRecord(Utf8Of(FsPath(base) / kConfigFile), bytes, missing); !why.empty())
        return why;
    if (missing)
        return std::string("there is no ") + kConfigFile + ": the plug-in is not configured";
    const ConfigField& field = *ConfigFieldByName("katalog");
    if (std::string why = KatalogFault(bytes, field); !why.empty())
        return why;
    std::string katalog = FieldText(bytes, field);
    directory = ResolvePathIn(base, katalog.empty() ? kDefaultInputDirectory : HostPathToUtf8(katalog.c_str()));
    for (char& c : directory)
        if (c == '/')
            c = '\\';
    return {};
}

}  // namespace glavro
