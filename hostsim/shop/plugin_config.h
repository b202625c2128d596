//===- plugin_config.h - The plug-in's configuration record -----*- C++ -*-===//
//
// The plug-in's configuration file as the host sees it: the 828-byte record
// of VelmoranCenniki.cnf in the data directory, named field by field for the
// data commands `config show` and `config set`, and the input directory it
// names. The host keeps its own column list of the record, one row per field;
// it does not include the plug-in's headers (a unit test holds the two
// layouts against each other).
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>
#include <vector>

namespace glavro {

enum class ConfigKind {
    kText,            ///< host letters (Mazovia) and a NUL within the width
    kNumber,          ///< signed 16-bit, little-endian
    kWarehouseFlags,  ///< one signed 16-bit flag per warehouse min ... max; nonzero: set
};

struct ConfigField {
    const char* name;  ///< as config show and config set name it
    int offset;        ///< bytes from the start of the record
    ConfigKind kind;   ///< how the bytes are read and written
    int width;         ///< bytes of the field (a text's with its NUL)
    int min, max;      ///< a number's range; the flags: the first and last warehouse
};

/// The file's name in the data directory.
inline constexpr char kConfigFile[] = "VelmoranCenniki.cnf";
/// The record's size; the plug-in reads the first this many bytes of the file.
inline constexpr int kConfigSize = 828;
/// The default input directory below the data directory, for an empty katalog.
inline constexpr char kDefaultInputDirectory[] = "VelmoranCenniki\\";
/// The archive directory is the input directory's text followed by this.
inline constexpr char kArchiveSuffix[] = "_arch";

inline constexpr ConfigField kConfigFields[] = {
    {"katalog", 0, ConfigKind::kText, 101, 0, 0},
    {"dopiszNowe", 101, ConfigKind::kNumber, 2, 0, 1},
    {"magNowych", 103, ConfigKind::kNumber, 2, 0, 999},
    {"nazwaMagNowych", 105, ConfigKind::kText, 17, 0, 0},
    {"grupaNowych", 122, ConfigKind::kNumber, 2, 0, 32767},
    {"kategoriaNowych", 124, ConfigKind::kNumber, 2, 0, 32767},
    {"magazyny", 626, ConfigKind::kWarehouseFlags, 200, 0, 99},
};

/// The row of a field's name, or null.
const ConfigField* ConfigFieldByName(const std::string& name);

/// config show: the text of the data directory's configuration, or the reason.
std::string ShowConfig(std::string& text);
/// config set: writes the assignments into the data directory's configuration
/// (a new file starts all zero; every byte not named is kept), atomically. An
/// empty text, or the reason and nothing written.
std::string SetConfig(const std::vector<std::string>& assignments);

/// The input directory that the configuration of the shop in data_dir names,
/// resolved as the host resolves the plug-in's paths (an empty katalog is the
/// plug-in's default below the data directory). An empty text and the path,
/// or why there is none.
std::string InputDirectory(const std::string& data_dir, std::string& directory);

}  // namespace glavro
