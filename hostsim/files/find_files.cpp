//===- find_files.cpp - The find-files object -----------------------------===//
//
// The find-files object (find_object_create, find_first, find_next,
// find_close, find_object_destroy): a directory listing taken whole at
// find_first, in name order, handed over one name at a time in the host's
// letters.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostsim/core/host.h"
#include "hostsim/core/live_objects.h"
#include "hostsim/core/registry.h"
#include "hostsim/storage/fileio.h"
#include "hostsim/texts/letters.h"
#include "sdk/host_records.h"

namespace fs = std::filesystem;

namespace glavro {
namespace {

constexpr std::uint32_t kFindMark = 0x44464C47;  // "GLFD"
constexpr int kLongestName = sdk::find_object::kNameWidth - 1;

struct Entry {
    std::string name;  // host letters
    fs::path path;
};

// What the host keeps of one find object, by the address of its storage.
struct FindObject {
    int serial;
    bool listing;  // find_first started one and find_close has not ended it
    std::vector<Entry> entries;
    std::size_t next;
};
LiveObjects<void*, FindObject> g_finds([](void* const&, const FindObject& o) {
    return "[host] leak: find object " + std::to_string(o.serial) + " was never destroyed" +
           (o.listing ? " (its listing was never closed)" : "");
});
LiveObjectHooks<g_finds> g_find_hooks;

std::uint32_t Mark(const void* find) {
    std::uint32_t m;
    std::memcpy(&m, find, sizeof m);
    return m;
}

FindObject* Live(void* find, const char* service) {
    if (!find) {
        Show(std::string("[host] ") + service + ": no find object");
        return nullptr;
    }
    auto it = g_finds.find(find);
    if (it == g_finds.end() || Mark(find) != kFindMark) {
        Show(std::string("[host] ") + service + " of a find object that was not created or was already destroyed");
        return nullptr;
    }
    return &it->second;
}

void PutName(void* find, const std::string& name) {
    char* field = static_cast<char*>(find) + sdk::find_object::kName;
    std::memset(field, 0, sdk::find_object::kNameWidth);
    std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), kLongestName));
}

unsigned char Folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Name order: the host letters' bytes with A-Z counted as a-z, then the bytes
// as they are, so that the order is total and the same on every run.
bool Before(const Entry& a, const Entry& b) {
    const std::string &x = a.name, &y = b.name;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (Folded(x[i]) != Folded(y[i]))
            return Folded(x[i]) < Folded(y[i]);
    if (x.size() != y.size())
        return x.size() < y.size();
    return x < y;
}

// '*' any run of characters, '?' one character, letter case of A-Z ignored.
bool Wild(const char* p, const char* n) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p && (*p == '?' || Folded(*p) == Folded(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0';
}

// As the platform's listing matches: "NAME.*" also takes a name without an
// extension, so "*.*" takes every name.
bool Matches(const std::string& mask, const std::string& name) {
    if (Wild(mask.c_str(), name.c_str()))
        return true;
    return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos &&
           Wild(mask.substr(0, mask.size() - 2).c_str(), name.c_str());
}

// Normal files only: no directories, nothing hidden or of the system.
bool IsNormalFile(const fs::directory_entry& e) {
    std::error_code ec;
    if (!e.is_regular_file(ec))
        return false;
    DWORD a = GetFileAttributesW(e.path().c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

void* find_object_create(void* storage) {
    if (!storage) {
        Show("[host] find_object_create: no storage");
        return nullptr;
    }
    if (g_finds.Has(storage) && Mark(storage) == kFindMark)
        Show("[host] find_object_create over a live find object (its listing is dropped)");
    std::memset(storage, 0, sdk::find_object::kSize);
    std::memcpy(storage, &kFindMark, sizeof kFindMark);
    g_finds[storage] = FindObject{g_finds.NextSerial(), false, {}, 0};
    return storage;
}

void find_object_destroy(void* find) {
    if (!Live(find, "find_object_destroy"))
        return;
    std::memset(find, 0, sdk::find_object::kSize);
    g_finds.Erase(find);
}

int find_next(void* find);

int find_first(const char* pattern, void* find, int attributes) {
    FindObject* o = Live(find, "find_first");
    if (!o)
        return -1;
    o->listing = false;
    o->entries.clear();
    o->next = 0;
    PutName(find, "");
    if (!pattern || !*pattern) {
        Show("[host] find_first: no pattern");
        return -1;
    }
    if (attributes != 0) {
        Show("[host] find_first: attributes " + std::to_string(attributes) +
             " are not provided (0 lists the normal files)");
        return -1;
    }
    std::string p = pattern;
    std::size_t cut = p.find_last_of("\\/");
    std::string mask = cut == std::string::npos ? p : p.substr(cut + 1);
    std::string dir = ResolvePath(HostPathToUtf8(cut == std::string::npos ? "" : p.substr(0, cut + 1).c_str()));
    std::error_code ec;
    fs::directory_iterator it(FsPath(dir), ec);
    if (ec) {
        Show("[host] find_first: the directory " + dir + " cannot be listed");
        return -1;
    }
    o->listing = true;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (!IsNormalFile(*it))
            continue;
        std::string shown = Utf8Of(it->path().filename());
        auto name = Utf8ToHostPath(shown);
        if (!name || name->size() > static_cast<std::size_t>(kLongestName)) {
            Show("[host] find_first: " + Utf8Of(it->path()) +
                 (name ? " has a name longer than " + std::to_string(kLongestName) + " bytes"
                       : " has a name that the host's letters cannot spell") +
                 "; passed by");
            continue;
        }
        if (Matches(mask, *name))
            o->entries.push_back({*name, it->path()});
    }
    if (ec)
        Show("[host] find_first: the directory " + dir + " could not be listed to its end");
    std::sort(o->entries.begin(), o->entries.end(), Before);
    return find_next(find) == 0 ? 0 : -1;
}

int find_next(void* find) {
    FindObject* o = Live(find, "find_next");
    if (!o)
        return -1;
    if (!o->listing) {
        Show("[host] find_next: no listing (find_first has not found one, or find_close ended it)");
        return -1;
    }
    // A file removed since the listing was taken is no longer there to hand over.
    while (o->next < o->entries.size()) {
        const Entry& e = o->entries[o->next++];
        std::error_code ec;
        if (fs::is_regular_file(e.path, ec)) {
            PutName(find, e.name);
            return 0;
        }
    }
    PutName(find, "");
    return -1;
}

int find_close(void* find) {
    FindObject* o = Live(find, "find_close");
    if (!o)
        return 0;
    o->listing = false;
    o->entries.clear();
    o->next = 0;
    return 1;
}

GLAVRO_PROVIDE(find_object_create, find_object_create);
GLAVRO_PROVIDE(find_object_destroy, find_object_destroy);
GLAVRO_PROVIDE(find_first, find_first);
GLAVRO_PROVIDE(find_next, find_next);
GLAVRO_PROVIDE(find_close, find_close);

}  // namespace
}  // namespace glavro
