//===- glavro_run.h - Running glavro.exe ------------------------*- C++ -*-===//
//
// Runs glavro.exe as a person would, with a Unicode command line, and
// collects what it printed.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/paths.h"

struct GlavroRun {
    static constexpr int kHung = -2;       ///< exit_code of a run ended after two minutes
    static constexpr int kPartly = 7;      ///< run 2, run 3: done, but something failed
    static constexpr int kNotStarted = 8;  ///< run 2, run 3: could not start
    int exit_code = -1;
    std::string out;              // standard output (UTF-8)
    std::string err;              // standard error
    std::string transcript;       // the last command's part of DIR/transcript.txt after the run
    std::string transcript_file;  // the whole of DIR/transcript.txt: every command kept, each under its header
};

/// Whether text holds part.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The transcript file keeps each command under a header line of its own.
inline constexpr char kTranscriptHeader[] = "#### ";

// The last command's part of a transcript file: the lines after its header
// (the whole text when it holds no header).
inline std::string LastCommandOf(const std::string& file) {
    std::size_t header = file.rfind(std::string("\n") + kTranscriptHeader);
    if (header != std::string::npos)
        ++header;
    else if (file.compare(0, sizeof kTranscriptHeader - 1, kTranscriptHeader) == 0)
        header = 0;
    else
        return file;
    std::size_t end = file.find('\n', header);
    return end == std::string::npos ? std::string() : file.substr(end + 1);
}

inline std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

// A path as UTF-8, for the arguments of a run.
inline std::string Utf8(const std::filesystem::path& p) {
    std::wstring w = p.wstring();
    if (w.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// A whole file by the platform's calls, which take paths of any length.
inline std::string ReadWhole(const std::filesystem::path& p) {
    HANDLE f =
        CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char block[65536];
    DWORD n = 0;
    while (ReadFile(f, block, sizeof block, &n, nullptr) && n > 0)
        bytes.append(block, n);
    CloseHandle(f);
    return bytes;
}

// One argument as the C runtime splits a command line: quoted when it holds
// a blank or a quote, backslashes doubled only before a quote.
inline std::wstring Quote(const std::wstring& a) {
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos)
        return a;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, L'\\');
    return q + L"\"";
}

// The same for a UTF-8 argument.
inline std::string Quote(const std::string& a) { return Utf8(std::filesystem::path(Quote(Wide(a)))); }

// A running glavro.exe; Wait collects what it printed.
class GlavroProcess {
public:
    GlavroProcess(const std::filesystem::path& data, const std::vector<std::string>& args,
                  const std::string& exe_dir = "") {
        auto bin = testpaths::BinDir();
        auto exe = (exe_dir.empty() ? bin : std::filesystem::path(Wide(exe_dir))) / "glavro.exe";
        std::wstring cmd = Quote(exe.wstring()) + L" --data " + Quote(data.wstring());
        for (auto& a : args)
            cmd += L" " + Quote(Wide(a));
        data_ = data;
        // Beside the scratch folders, so that a data directory yet to be made
        // (init) or of any length does not lose them.
        static long runs = 0;
        std::wstring base =
            L"run-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(InterlockedIncrement(&runs));
        out_path_ = bin / "scratch" / (base + L".out");
        err_path_ = bin / "scratch" / (base + L".err");
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        out_ = CreateFileW(out_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
        err_ = CreateFileW(err_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
        in_ = CreateFileW(L"NUL", GENERIC_READ, 0, &sa, OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in_;
        si.hStdOutput = out_;
        si.hStdError = err_;
        std::vector<wchar_t> line(cmd.begin(), cmd.end());
        line.push_back(L'\0');
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi_) != 0;
    }
    GlavroProcess(const GlavroProcess&) = delete;
    GlavroProcess& operator=(const GlavroProcess&) = delete;
    ~GlavroProcess() { Wait(); }

    // What it has written to standard error so far.
    std::string ErrSoFar() const { return ReadWhole(err_path_); }

    GlavroRun Wait() {
        if (started_) {
            // A run that hangs is ended, so that the test sees it and goes on.
            bool hung = WaitForSingleObject(pi_.hProcess, 120000) == WAIT_TIMEOUT;
            if (hung) {
                TerminateProcess(pi_.hProcess, 1);
                WaitForSingleObject(pi_.hProcess, INFINITE);
            }
            DWORD code = 0;
            GetExitCodeProcess(pi_.hProcess, &code);
            result_.exit_code = hung ? GlavroRun::kHung : static_cast<int>(code);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
            started_ = false;
        }
        if (out_ != INVALID_HANDLE_VALUE) {
            CloseHandle(out_);
            CloseHandle(err_);
            CloseHandle(in_);
            out_ = err_ = in_ = INVALID_HANDLE_VALUE;
            result_.out = ReadWhole(out_path_);
            result_.err = ReadWhole(err_path_);
            result_.transcript_file = ReadWhole(data_ / "transcript.txt");
            result_.transcript = LastCommandOf(result_.transcript_file);
        }
        return result_;
    }

private:
    std::filesystem::path data_, out_path_, err_path_;
    HANDLE out_ = INVALID_HANDLE_VALUE, err_ = INVALID_HANDLE_VALUE, in_ = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
    GlavroRun result_;
};

// What standard output gets of a transcript: every line but the price
// change of each item, which the transcript holds alone.
inline std::string OutputOf(const std::string& transcript) {
    std::string out;
    for (std::size_t at = 0; at < transcript.size();) {
        std::size_t end = transcript.find('\n', at);
        end = end == std::string::npos ? transcript.size() : end + 1;
        if (transcript.compare(at, 21, "[host] price change: ") != 0)
            out.append(transcript, at, end - at);
        at = end;
    }
    return out;
}

// Runs glavro.exe --data DATA ARGS... (UTF-8) and waits for it.
inline GlavroRun RunGlavro(const std::filesystem::path& data, const std::vector<std::string>& args,
                           const std::string& exe_dir = "") {
    return GlavroProcess(data, args, exe_dir).Wait();
}

// A new shop, made by init as a person makes one (only init makes a shop).
inline std::filesystem::path FreshShop(const std::string& name) {
    auto dir = testpaths::FreshDir(name);
    GlavroRun made = RunGlavro(dir, {"init"});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    return dir;
}
