//===- load_file.cpp - The rows of a load file as records -----------------===//
//
// The rows of a load file as records: the header names and the fields of
// each row follow the column list.
//
//===----------------------------------------------------------------------===//
#include "hostsim/shop/load_file.h"

#include "hostsim/shop/fields.h"

namespace glavro {
namespace {

// "a", "a and b", "a, b and c".
std::string ListedWithAnd(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

std::string Joined(const std::vector<std::string>& names, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ";" : "") + names[i];
    return out;
}

}  // namespace

LoadFile::LoadFile(const ColumnList& list) : list_(list) {
    // Neighbours that share a load name take one field of the file.
    for (const Column& c : list.columns)
        if (c.load && (names_.empty() || names_.back() != c.load)) {
            names_.push_back(c.load);
            if (c.flags & kOptional)
                optional_.push_back(c.load);
        }
}

std::string LoadFile::Open(const std::string& path) {
    if (std::string why = csv_.Open(path); !why.empty())
        return why;
    std::string header, why;
    bool any = csv_.NextLine(header, why);
    if (any && !why.empty())
        return csv_.Refuse(why);
    for (std::size_t left_out = 0; any && left_out <= optional_.size(); ++left_out)
        if (header == Joined(names_, names_.size() - left_out)) {
            given_ = names_.size() - left_out;
            return {};
        }
    std::string expected = "\"" + Joined(names_, names_.size()) + "\"";
    if (!optional_.empty())
        expected += " (" + ListedWithAnd(optional_) + " may be left out)";
    return csv_.Refuse("the header must be " + expected);
}

bool LoadFile::Next(Records& record, std::string& why) {
    std::vector<std::string> fields;
    if (!csv_.NextRow(fields, why))
        return false;
    if (why.empty() && fields.size() != given_)
        why = std::to_string(given_) + " fields expected, " + std::to_string(fields.size()) + " found";
    record.assign(static_cast<std::size_t>(TableRow(list_.table).record_size), 0);
    for (const Column& c : list_.columns) {
        if (!why.empty() || !c.load)
            continue;
        std::size_t at = 0;
        while (at < given_ && names_[at] != c.load)
            ++at;
        if (at < given_)  // else left out: 0
            why = StoreField(c, fields[at], record.data());
    }
    if (!why.empty())
        why = csv_.Refuse(why);
    return true;
}

}  // namespace glavro
