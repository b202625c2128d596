//===- progress.cpp - The host's display of a walk over records -----------===//
//
// progress_begin, progress_step, progress_tick and progress_end: one line
// that updates in place on an attended console; the transcript gets the
// begin and the end only, the end with the steps and ticks the walk had.
//
//===----------------------------------------------------------------------===//
#include <string>

#include "hostsim/core/console.h"
#include "hostsim/core/host.h"
#include "hostsim/core/registry.h"
#include "hostsim/dialogs/keys.h"

namespace glavro {
namespace {

struct Walk {
    bool open = false;
    int number = 0;
    int steps = 0;
    int ticks = 0;
    int shown_percent = -1;
    bool drawn = false;
};
Walk g_walk;

OnStart g_reset([] { g_walk = Walk{}; });

std::string Name(int number) { return "[progress " + std::to_string(number) + "]"; }

// What the walk had, as its end shows it.
std::string Counts(const Walk& w) {
    return std::to_string(w.steps) + " steps and " + std::to_string(w.ticks) + " ticks";
}

// The drawn line is ended before anything else is shown.
void EndLine() {
    if (g_walk.drawn)
        WriteConsoleText("\n");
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
        g_walk.drawn = WriteConsoleText("\r" + Name(g_walk.number) + " " + std::to_string(index + 1) + " / " +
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
