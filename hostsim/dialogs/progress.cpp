//===- progress.cpp - The host's display of long work ---------------------===//
//
// progress_begin, progress_step, progress_tick and progress_end: one line
// that updates in place on an attended console; the transcript gets the
// begin and the end only, the end with the steps and ticks the walk had.
//
// The price change calls none of them, so the host shows its own progress of
// a price file: the items are the file's item lines, counted when the
// plug-in opens the file to read it, and each price change shown is one item
// priced. On a console the line updates in place; on a file or a pipe it is
// printed every few seconds, and a walk shorter than that prints nothing.
// The transcript holds every price change instead.
//
//===----------------------------------------------------------------------===//
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "hostsim/core/console.h"
#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/dialogs/keys.h"
#include "hostsim/storage/fileio.h"

namespace glavro {
namespace {

using Clock = std::chrono::steady_clock;

struct Walk {
    bool open = false;
    int number = 0;
    int steps = 0;
    int ticks = 0;
    int shown_percent = -1;
    bool drawn = false;
};
Walk g_walk;

// A price file being priced.
struct PriceFile {
    std::string path;  // as opened, UTF-8; empty: none
    std::string name;  // its file name
    int items = 0;
    int priced = 0;
    Clock::time_point start, shown_at;
    int shown = 0;            // items priced when the line was last shown
    bool printed = false;     // a line went to a file or a pipe
    bool on_console = false;  // OnConsole() when it was taken up: asked once, not per item
};
PriceFile g_file;

// Files opened for reading since the last price file was taken up, with the
// time of their open: which of them is the price file being priced is only
// read when a price change comes, so a file read for anything else (a copy,
// the configuration) costs no second reading.
struct Opened {
    std::string path;
    Clock::time_point at;
};
std::vector<Opened> g_opened;

constexpr auto kRedraw = std::chrono::milliseconds(100);  // on a console
constexpr auto kPrintEvery = std::chrono::seconds(5);     // elsewhere

std::string Name(int number) { return "[progress " + std::to_string(number) + "]"; }

// What the walk had, as its end shows it.
std::string Counts(const Walk& w) {
    return std::to_string(w.steps) + " steps and " + std::to_string(w.ticks) + " ticks";
}

bool OnConsole() { return SettingNumber("quiet") == 0 && ConsoleOnOutput(); }

std::string FileLine(Clock::time_point now) {
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.1f s",
                  std::chrono::duration_cast<std::chrono::duration<double>>(now - g_file.start).count());
    return "[host] " + g_file.name + ": " + std::to_string(g_file.priced) + " of " + std::to_string(g_file.items) +
           " items priced, " + elapsed;
}

void ShowFileLine(Clock::time_point now) {
    if (OnConsole())
        WriteConsoleStatus(FileLine(now));
    else {
        ShowOnOutput(FileLine(now));
        g_file.printed = true;
    }
    g_file.shown = g_file.priced;
    g_file.shown_at = now;
}

// Before other text: the line as it is now, where one was shown before.
void BringUpToDate() {
    if (g_file.path.empty() || g_file.priced == g_file.shown)
        return;
    if (OnConsole() || g_file.printed)
        ShowFileLine(Clock::now());
}

// The lines that begin with "Linia:", read in pieces (a price file may be
// large); 0 when the file cannot be read.
int ItemLines(const std::string& path) {
    static constexpr char kItem[] = "Linia:";
    constexpr std::size_t kItemLength = sizeof kItem - 1;
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return 0;
    int items = 0;
    std::size_t matched = 0;  // of kItem at the line's start; npos: not an item line
    std::vector<char> piece(64 * 1024);
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), f)) > 0;)
        for (std::size_t i = 0; i < n; ++i) {
            const char c = piece[i];
            if (c == '\n') {
                matched = 0;
            } else if (matched < kItemLength) {
                matched = c == kItem[matched] ? matched + 1 : std::string::npos;
                if (matched == kItemLength)
                    ++items;
            }
        }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? 0 : items;
}

// At a price change: the latest file opened since the last one taken up
// that holds items is the price file priced now; a file without items (the
// configuration) is no price file.
void TakeUpPriceFile() {
    for (auto it = g_opened.rbegin(); it != g_opened.rend(); ++it) {
        int items = ItemLines(it->path);
        if (items == 0)
            continue;
        BringUpToDate();
        g_file = PriceFile{};
        g_file.path = it->path;
        std::size_t slash = it->path.find_last_of("\\/");
        g_file.name = slash == std::string::npos ? it->path : it->path.substr(slash + 1);
        g_file.items = items;
        g_file.start = g_file.shown_at = it->at;
        g_file.on_console = OnConsole();
        break;
    }
    g_opened.clear();
}

void Heard(Progress what, const std::string& text) {
    switch (what) {
    case Progress::kFileRead:
        // The archive copy reads the file again.
        if (text != g_file.path)
            g_opened.push_back({text, Clock::now()});
        return;
    case Progress::kStep: {
        TakeUpPriceFile();
        if (g_file.path.empty())
            return;
        ++g_file.priced;
        Clock::time_point now = Clock::now();
        if (g_file.on_console ? g_file.priced == 1 || g_file.priced == g_file.items || now - g_file.shown_at >= kRedraw
                              : now - g_file.shown_at >= kPrintEvery)
            ShowFileLine(now);
        return;
    }
    case Progress::kOutput:
        BringUpToDate();
        return;
    }
}

OnProgress g_heard(Heard);
OnStart g_reset([] {
    g_walk = Walk{};
    g_file = PriceFile{};
    g_opened.clear();
});
OnStop g_last([] {
    BringUpToDate();
    WriteConsoleText("");
    g_file = PriceFile{};
    return 0;
});

// The drawn line is ended before anything else is shown.
void EndLine() {
    if (g_walk.drawn)
        WriteConsoleText("");
    g_walk.drawn = false;
}

int progress_begin(int number) {
    if (g_walk.open) {
        EndLine();
        Show(Name(g_walk.number) + " ended by the begin of another walk, after " + Counts(g_walk));
    }
    g_walk = Walk{};
    g_walk.open = true;
    g_walk.number = number;
    Show(Name(number) + " begin");
    return 1;
}

int progress_step(int index, int count) {
    if (!g_walk.open) {
        Show("[host] progress_step without progress_begin");
        return 0;
    }
    ++g_walk.steps;
    if (!ConsoleAttended() || count <= 0)
        return 1;
    // Drawn when the percentage changes: a walk of many records stays cheap.
    int percent = static_cast<int>((static_cast<long long>(index) + 1) * 100 / count);
    if (percent != g_walk.shown_percent) {
        g_walk.shown_percent = percent;
        g_walk.drawn = WriteConsoleStatus(Name(g_walk.number) + " " + std::to_string(index + 1) + " / " +
                                          std::to_string(count) + " (" + std::to_string(percent) + " %)");
    }
    return 1;
}

int progress_tick(int) {
    if (!g_walk.open) {
        Show("[host] progress_tick without progress_begin");
        return 0;
    }
    ++g_walk.ticks;
    return 1;
}

int progress_end() {
    if (!g_walk.open) {
        Show("[host] progress_end without progress_begin");
        return 0;
    }
    EndLine();
    Show(Name(g_walk.number) + " end after " + Counts(g_walk));
    g_walk.open = false;
    return 1;
}

GLAVRO_PROVIDE(progress_begin, progress_begin);
GLAVRO_PROVIDE(progress_step, progress_step);
GLAVRO_PROVIDE(progress_tick, progress_tick);
GLAVRO_PROVIDE(progress_end, progress_end);

}  // namespace
}  // namespace glavro
