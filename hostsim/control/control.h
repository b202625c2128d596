//===- control.h - The control interface ------------------------*- C++ -*-===//
//
// The stand-in host's control interface, for glavro.exe and the tests.
// GLAVRO.dll exports GlavroControl by name; it is not a plug-in service.
// Texts are UTF-8; fields are only ever added at the end, with a new version.
//
//===----------------------------------------------------------------------===//
#pragma once

/// What GlavroControl answers: the host's entries for its program and tests.
struct GlavroControlApi {
    /// The interface's version (kGlavroControlVersion of the host).
    int version;
    /// Starts the host on an existing data directory (a missing one is refused:
    /// only glavro.exe's init makes a shop). nullptr on success, else a
    /// one-line reason.
    const char* (*start)(const char* data_dir);
    /// Applies one setting NAME=VALUE (see the README); nullptr or a reason.
    const char* (*set)(const char* name, const char* value);
    /// Arms a failure: SERVICE[:K[:N]]; nullptr or a reason.
    const char* (*fail)(const char* failure);
    /// Forgets every armed failure and the call counts.
    void (*clear_failures)();
    /// Writes a line (UTF-8) to the output and the transcript.
    void (*say)(const char* utf8);
    /// Everything shown since start (UTF-8); past 16 MiB, the latest 8 MiB or more.
    const char* (*transcript)();
    /// Forgets what was shown (the transcript file keeps it).
    void (*clear_transcript)();
    /// Number of live blocks of the checking allocator.
    int (*live_blocks)();
    /// Number of faults it saw (double free, foreign pointer, overwritten guard).
    int (*heap_faults)();
    /// Reports leaks and faults to the output; answers their total.
    int (*stop)();
    /// The host's current data directory.
    const char* (*data_directory)();
    /// Runs item N (1-based) of the registered menu in an exception frame;
    /// answers 0 and the handler's answer, -1 when there is no such item, or
    /// -2 and the code of a structured exception that left the command.
    int (*run_menu_item)(int n, int* answer);

    // Version 2 on.
    /// Loads a CSV file into a host table: what is "warehouses", "goods" (into
    /// warehouse) or "codes". nullptr with *loaded set to the rows stored, or a
    /// one-line reason ("FILE line N: REASON"); a refused file stores nothing.
    const char* (*load)(const char* what, int warehouse, const char* csv_path, int* loaded);
    /// A host table as CSV (UTF-8): what is "goods" (of warehouse), "codes",
    /// "warehouses" or "journal". *ok = 1 and the CSV, or *ok = 0 and a
    /// one-line reason. The text lasts until the next call.
    const char* (*dump)(const char* what, int warehouse, int* ok);
    /// Bytes the callers asked for, over the allocator's live blocks.
    long long (*live_bytes)();

    // Version 3 on.
    /// The plug-in's configuration (VelmoranCenniki.cnf in the data directory)
    /// by its field names, one NAME=VALUE line each (UTF-8). *ok = 1 and the
    /// text, or *ok = 0 and a one-line reason. The text lasts until the next call.
    const char* (*config_show)(int* ok);
    /// Writes the named fields of the plug-in's configuration (NAME=VALUE, values
    /// in UTF-8), keeping every other byte; a missing file starts all zero.
    /// nullptr, or a one-line reason and nothing written.
    const char* (*config_set)(int count, const char* const* assignments);
    /// The input directory that the configuration of the shop in data_dir
    /// (UTF-8; null: the host's own) names, resolved as the host resolves the
    /// plug-in's paths. Needs no started host. *ok = 1 and the path, or *ok = 0
    /// and why there is none. The text lasts until the next call.
    const char* (*input_directory)(const char* data_dir, int* ok);

    // Version 4 on.
    /// 1: the calls that follow run as within a menu command (the journal held
    /// open); 0: ends that, as a command ends (what it wrote forced to the
    /// disk). For callers that run a command's steps one by one.
    void (*command_scope)(int begin);

    // Version 5 on.
    /// Arms a kill point: SERVICE[:K] ends the process right after the K-th
    /// call of SERVICE answered (exit status 9); nullptr or a reason.
    const char* (*kill)(const char* kill);

    // Version 6 on.
    /// start, with the transcript file's header naming the command (UTF-8;
    /// null or empty: "(control start)").
    const char* (*start_command)(const char* data_dir, const char* command);
    /// What the host saw since its start: 0 the plug-in's messages (message
    /// boxes and log lines), 1 the price changes whose writes it refused.
    long (*seen)(int what);
};

/// The version of the interface above.
constexpr int kGlavroControlVersion = 6;

using GlavroControlFn = const GlavroControlApi* (*)();
