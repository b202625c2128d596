// Conversions between the platform's UTF-16 and the program's UTF-8.
#include "text.h"

#include <windows.h>

#include <vector>

namespace glavro {

std::string Utf8FromWide(const std::wstring& wide) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (wide.empty())
        return {};
    // The first call has no output buffer and only returns the number of bytes needed. The length
    // is passed explicitly, so no terminator is counted: one U+00E9 gives n = 2.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring WideFromUtf8(const std::string& utf8) {
    if (utf8.empty())
        return {};
    // Measured first, then converted, as in Utf8FromWide. With flags 0, malformed UTF-8 does not
    // fail the call but is replaced by U+FFFD.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Goes through UTF-16 because a path built from a narrow string would be read in the process's
// ANSI code page on Windows.
std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(WideFromUtf8(utf8)); }

std::string Utf8Of(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Copied before LocalFree releases the system's buffer; a failed lookup leaves an empty
    // message, and the result then carries just the word "error" and the code.
    std::wstring message = n && text ? std::wstring(text, n) : L"";
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return (message.empty() ? "error" : Utf8FromWide(message)) + " (error " + std::to_string(error) + ")";
}

std::string ProgramFolder() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0)
            return ".";
        // n equal to the buffer size means the path was cut off, so the loop retries with twice
        // the room.
        if (n < name.size())
            return Utf8Of(std::filesystem::path(std::wstring(name.data(), n)).parent_path());
        name.resize(name.size() * 2);
    }
}

}  // namespace glavro
