//===- system.cpp - What glavro.exe asks of the platform ------------------===//
//
// FormatMessageW and GetModuleFileNameW, their UTF-16 made UTF-8.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/system.h"

#include <windows.h>

#include <filesystem>
#include <vector>

#include "hostsim/storage/fileio.h"

namespace glavro {

std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the cast pointer; LocalFree must release it once it is copied.
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : L"";
    if (text)
        LocalFree(text);
    // System messages end in a line break, which would split the sentence that the code is
    // appended to.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    // A code without a text still gives a usable message: 5 would read "error (error 5)".
    return (message.empty() ? "error" : Utf8Of(std::filesystem::path(message))) + " (error " + std::to_string(error) +
           ")";
}

std::string ProgramFolder() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0)
            return ".";
        // A truncated name fills the buffer and returns its full size, so only a smaller n proves
        // the path complete. Otherwise the buffer doubles, 260 to 520 and so on.
        if (n < name.size())
            return Utf8Of(std::filesystem::path(std::wstring(name.data(), n)).parent_path());
        name.resize(name.size() * 2);
    }
}

}  // namespace glavro
