//===- fileio.h - Files of the stand-in host --------------------*- C++ -*-===//
//
// Files opened by their Unicode path, writes that never report a failure as
// success, and whole files replaced in one step.
//
// Inside the host every path is UTF-8 (letters.h converts the paths that
// cross the service boundary in the host's letters). This unit depends on the
// platform and the standard library only, so the tests and the benchmarks
// that write table files link it too.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace glavro {

/// The longest path the host writes or replaces, in characters (MAX_PATH - 1).
constexpr std::size_t kLongestPath = 259;

/// The filesystem path of a UTF-8 path; empty (no file) when it is not UTF-8.
std::filesystem::path FsPath(const std::string& utf8);
/// A filesystem path as UTF-8.
std::string Utf8Of(const std::filesystem::path& p);
/// The characters of a UTF-8 path made absolute, as the platform counts them.
std::size_t FullPathLength(const std::string& utf8_path);
/// Opens a file by its UTF-8 path (wide open); null when it cannot be opened.
FILE* OpenFile(const std::string& utf8_path, const char* mode);
/// Opens a file by its UTF-8 path with a share flag (_SH_DENYNO, ...).
FILE* OpenSharedFile(const std::string& utf8_path, const char* mode, int share);
/// Reads a whole file by its UTF-8 path into bytes: empty, or "cannot be
/// opened" / "cannot be read".
std::string ReadWholeFile(const std::string& utf8_path, std::string& bytes);
/// Reads the rest of an open stream into bytes, room made for the file's
/// length first; false (bytes empty) when it cannot be read.
bool ReadRest(FILE* f, std::string& bytes);
/// Opens a file for appending that stays open across many writes: created
/// when missing, shared for reading, writing and deletion (so the file can
/// still be read, removed or its directory cleared while the host holds it).
FILE* OpenAppendFile(const std::string& utf8_path);
/// Flushes the stream and checks its error state and, when durable, flushes
/// the file to the disk; false when any of it failed. Each call is a call of
/// the fault point (SetFlushFault).
bool FlushFile(FILE* f, bool durable);
/// FlushFile, not durable, and f is forced to the disk at the next SyncFiles
/// (or when it is closed): for writes whose order the disk need not keep one
/// by one. They reach the system when this answers, so the host's death
/// loses none of them; a power cut loses only what no SyncFiles has forced.
bool FlushFileLater(FILE* f);
/// Forces every file of FlushFileLater to the disk (one fault point call
/// each), after the writes held in memory are written out (SetHeldWrites);
/// false when any of it failed: a durable point.
bool SyncFiles();
/// Installs what writes out the writes the host holds in memory, in their
/// order, before SyncFiles forces the files; it answers false when they, or
/// any held before and written out since the last durable point, could not
/// be written.
void SetHeldWrites(bool (*write_out)());
/// FlushFile, then closes; false when any of it failed (closed either way).
/// Durable also when f still waits for SyncFiles.
bool CloseFile(FILE* f, bool durable);
/// Closes a file of what was shown (the transcript) as CloseFile does, but
/// outside the fault point, so injected failures count the shop's files only.
bool CloseShownFile(FILE* f);
/// Writes a whole file: the writer fills PATH.tmp, which is flushed to the disk
/// and checked, then moved over PATH in one step. The old file stays whole
/// when anything fails and the .tmp is removed; a path whose .tmp would pass
/// kLongestPath is refused before anything is written. Empty, or the reason.
std::string ReplaceWholeFile(const std::string& utf8_path, const std::function<bool(FILE*)>& write);

/// Installs the question asked before every flush of FlushFile: true makes
/// that flush fail (the host's fault injection of a full disk).
void SetFlushFault(bool (*should_fail)());

}  // namespace glavro
