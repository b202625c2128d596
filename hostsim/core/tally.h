//===- tally.h - What the host saw of a run ---------------------*- C++ -*-===//
//
// Counts of what the host itself saw since its start, for the run summary
// and its exit status: the plug-in's messages and the writes it refused.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace glavro {

/// What is counted.
enum class Seen {
    kMessage,       ///< a message of the plug-in: a message box or a log line
    kRefusedWrite,  ///< a price change the host did not write (left out of the journal)
    kCount
};

/// The counts since the start (control start clears them).
inline long g_seen[static_cast<int>(Seen::kCount)] = {};

/// Counts one of what.
inline void Note(Seen what) { ++g_seen[static_cast<int>(what)]; }

}  // namespace glavro
