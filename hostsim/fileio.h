// Files of the stand-in host: opened by their Unicode path, written so that a
// failure is never reported as success, and whole files replaced in one step.
//
// Inside the host every path is UTF-8. Paths that cross the service boundary
// are in the host's letters (Mazovia) and are converted exactly with
// HostPathToUtf8 / Utf8ToHostPath.
#pragma once
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace glavro {

/// The filesystem path of a UTF-8 path.
std::filesystem::path FsPath(const std::string& utf8);
/// A filesystem path as UTF-8.
std::string Utf8Of(const std::filesystem::path& p);
/// Opens a file by its UTF-8 path (wide open); null when it cannot be opened.
FILE* OpenFile(const std::string& utf8_path, const char* mode);
/// Flushes, checks the stream's error state, optionally flushes to the disk,
/// then closes; false when any of it failed (the stream is closed either way).
bool CloseFile(FILE* f, bool durable);
/// Flushes the stream and, when durable, the file to the disk; false on failure.
bool FlushFile(FILE* f, bool durable);
/// Writes a whole file: the writer fills PATH.tmp, which is flushed to the disk
/// and checked, then moved over PATH in one step. The old file stays whole
/// when anything fails, and the .tmp is removed. An empty text or the reason.
std::string ReplaceFile(const std::string& utf8_path, const std::function<bool(FILE*)>& write);

/// A path in the host's letters (Mazovia) as UTF-8; every byte has its letter.
std::string HostPathToUtf8(const char* host_path);
/// A UTF-8 path in the host's letters; nothing when a letter has no Mazovia
/// counterpart (never replaced).
std::optional<std::string> Utf8ToHostPath(const std::string& utf8);

}  // namespace glavro
