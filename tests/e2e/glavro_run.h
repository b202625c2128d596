// Runs glavro.exe as a person would and collects what it printed.
#pragma once
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/paths.h"

struct GlavroRun {
    int exit_code = -1;
    std::string out;         // standard output (UTF-8)
    std::string err;         // standard error
    std::string transcript;  // DIR/transcript.txt after the run
};

inline std::string Quote(const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos)
        return a;
    std::string q = "\"";
    for (char c : a) {
        if (c == '"')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

inline GlavroRun RunGlavro(const std::filesystem::path& data, const std::vector<std::string>& args,
                           const std::string& exe_dir = "") {
    GlavroRun r;
    auto bin = testpaths::BinDir();
    auto exe = (exe_dir.empty() ? bin : std::filesystem::path(exe_dir)) / "glavro.exe";
    std::string cmd = Quote(exe.string()) + " --data " + Quote(data.string());
    for (auto& a : args)
        cmd += " " + Quote(a);

    auto out_path = data.parent_path() / (data.filename().string() + ".out");
    auto err_path = data.parent_path() / (data.filename().string() + ".err");
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileA(out_path.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(err_path.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE in = CreateFileA("NUL", GENERIC_READ, 0, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, 120000);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        r.exit_code = static_cast<int>(code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(out);
    CloseHandle(err);
    CloseHandle(in);
    r.out = testpaths::ReadFile(out_path);
    r.err = testpaths::ReadFile(err_path);
    r.transcript = testpaths::ReadFile(data / "transcript.txt");
    return r;
}
