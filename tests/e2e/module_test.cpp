//===- module_test.cpp - The plug-in module on disk -----------------------===//
//
// The plug-in module as a host sees it on disk: exactly four entry points by
// ordinal and no names, and nothing imported but system libraries.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "common/paths.h"

namespace {

// Maps the plug-in DLL into the test process and reads its PE headers straight from memory. SetUp
// loads the image and finds the NT headers, Dir picks a data directory from them, and each test
// follows the addresses it finds there. These addresses are relative to the image base, so adding
// base is enough and no file offset is worked out.
class PluginImage : public ::testing::Test {
protected:
    void SetUp() override {
        auto path = (testpaths::BinDir() / "VelmoranCenniki.dll").string();
        // This flag maps the image without running DllMain or loading its imports, so the headers
        // can be read with no plug-in code executed.
        module = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(module, nullptr);
        base = reinterpret_cast<const unsigned char*>(module);
        auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed, and module is still null then.
        if (module)
            FreeLibrary(module);
    }
    const IMAGE_DATA_DIRECTORY& Dir(int i) const { return nt->OptionalHeader.DataDirectory[i]; }
    HMODULE module = nullptr;
    const unsigned char* base = nullptr;
    const IMAGE_NT_HEADERS32* nt = nullptr;
};

TEST_F(PluginImage, ExportsFourOrdinalsAndNoNames) {
    ASSERT_NE(Dir(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress, 0u);
    auto exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + Dir(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    EXPECT_EQ(exp->NumberOfNames, 0u);
    auto functions = reinterpret_cast<const DWORD*>(base + exp->AddressOfFunctions);
    std::set<DWORD> ordinals;
    // The address table has one slot per ordinal counted from Base, and unused slots hold 0. With
    // a Base of 30001, slot 7 is ordinal 30008, and slots 1 to 6 must be empty for the set to
    // match.
    for (DWORD i = 0; i < exp->NumberOfFunctions; ++i)
        if (functions[i] != 0)
            ordinals.insert(exp->Base + i);
    EXPECT_EQ(ordinals, (std::set<DWORD>{30001, 30008, 30009, 30010}));
}

TEST_F(PluginImage, ImportsOnlySystemLibraries) {
    auto& d = Dir(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(d.VirtualAddress, 0u);
    std::set<std::string> names;
    // The descriptor array carries no count; an entry with a zero Name ends it.
    for (auto imp = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + d.VirtualAddress); imp->Name; ++imp) {
        std::string n = reinterpret_cast<const char*>(base + imp->Name);
        // Windows ignores case in DLL names, so they are compared in lower case. Taking unsigned
        // char keeps a negative value from reaching tolower.
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
        names.insert(n);
    }
    EXPECT_EQ(names, (std::set<std::string>{"kernel32.dll", "msvcrt.dll"}));
}

}  // namespace
