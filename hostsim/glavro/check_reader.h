//===- check_reader.h - Price files read as the plug-in will ----*- C++ -*-===//
//
// The reading of `check`: a price file's bytes taken line by line by the
// plug-in's rules (sdk/price_file.h) and the host's own services, with what
// the file would lose or change on its way in, by line number; and the part
// of it that needs no service, which the run summary reads files by.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "sdk/price_file.h"

namespace glavro {

/// The host's services the reading calls, as the plug-in calls them.
struct PriceServices {
    int (*text_compare_n)(const char* a, const char* b, int count);
    double (*text_to_double)(const char* text);
    double (*round_amount)(double amount, int precision);
    double (*convert_gross_net)(int kind, int vat_code, double amount, int precision);
    long (*double_to_long)(double value);
    int (*vat_code_from_text)(const char* rate);
    char* (*convert_letters)(char* dest, const char* src, int from_kind, int to_kind);
    char* (*date_text_convert)(char* dest, const char* src);
};

/// One item line as the plug-in keeps it.
struct CheckedItem {
    int line = 0;
    std::string code;        ///< as the item keeps it (cut to its width), the file's letters
    std::string given_code;  ///< as the file gives it, not cut
    std::string key;         ///< the code as the plug-in seeks it (host's letters, CaseFolded); "" when not host_code
    double gross = 0;        ///< the prices the plug-in computes, times 10000
    double net = 0;
    bool priced = false;     ///< its prices would be written
    bool host_code = false;  ///< a code the host may look up: not empty, not cut, spellable
};

/// Something the file loses or changes on its way in, or a remark.
struct Finding {
    int line = 0;      ///< 0: the whole file
    std::string text;  ///< UTF-8
    bool loss = true;  ///< the file would not be imported as written
};

/// What decides the command that takes a price file.
struct PriceFileType {
    std::string type;        ///< TypDok at the first item line, else at the end; the file's bytes
    std::string final_type;  ///< TypDok as the file ends
    int item_lines = 0;      ///< item lines the file has
    int left_at = 0;         ///< the item line at which the plug-in leaves the file (another type); 0: none
    /// The menu item that takes the file (2 a price change, 3 a promotion); 0: none.
    int Command() const;
    /// Whether menu item `command` (2, 3) imports the file: its item lines
    /// (if any) are of the command's type, and so is the type it ends with.
    bool ImportedBy(int command) const;
};

struct PriceFileReading : PriceFileType {
    std::vector<CheckedItem> items;  ///< the items the plug-in would keep (none when it leaves the file)
    std::vector<Finding> findings;   ///< in the order of the lines
    /// Whether any finding is a loss.
    bool Loses() const;
};

/// The longest key: a code longer than the item keeps has none.
inline constexpr std::size_t kLongestItemKey = sdk::price_file::kItemFields[sdk::price_file::kCode].width;

/// An item of ScanPriceFileKeys: CheckedItem's given_code and key.
struct ScannedKey {
    std::string_view given_code;  ///< a view into the bytes scanned
    char key[kLongestItemKey];    ///< the key's bytes, key_size of them; none when not host_code
    unsigned char key_size = 0;
    std::string_view Key() const { return {key, key_size}; }
};

struct PriceFileKeys : PriceFileType {
    std::vector<ScannedKey> items;  ///< as PriceFileReading's items
};

/// Reads bytes (a whole price file) as the plug-in will.
PriceFileReading ReadPriceFile(const std::string& bytes, const PriceServices& host);

/// Reads bytes as ReadPriceFile does, but by the rules alone and calling no
/// service of the host (calls that a run's fault injection would count):
/// keys and field names compared byte for byte, as this host compares texts,
/// and codes put in the host's letters by the letter tables (Windows-1250 and
/// Mazovia) instead of convert_letters. The type, the item lines, their codes
/// and keys are those of ReadPriceFile; no item is priced, and the findings
/// are those of the lines and fields alone (no dates, prices or VAT rates).
PriceFileReading ScanPriceFile(const std::string& bytes);

/// ScanPriceFile's type, item lines, codes and keys alone, with no findings
/// and nothing allocated per line or item: the run summary's reading of
/// files of a million items. The codes are views into bytes.
PriceFileKeys ScanPriceFileKeys(std::string_view bytes);

/// A code as the goods index compares codes: a-z as A-Z.
std::string CaseFolded(std::string code);
/// CaseFolded in place, of size bytes.
void FoldCase(char* code, std::size_t size);

/// Text of the file's letters (Windows-1250) for a UTF-8 report: printable
/// ASCII and the Polish letters as they are, every other byte as \xNN.
std::string Shown(std::string_view bytes);

}  // namespace glavro
