//===- table_walk_bench.cpp - The table services at the index's rate ------===//
//
// The host's table services at the rate the goods index uses them: a cursor
// walk over a goods file of N records, and single calls of table_buffer and
// next_record_number (with and without a stream open on the file).
//
//   table_walk_bench.exe [--n N] [--runs R] [--data DIR]
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_host.h"
#include "host/TablicaFunkcjiHosta.h"
#include "hostsim/storage/table_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = bench::Zegar;
using bench::Sekundy;

// Builds a synthetic goods file for warehouse 1, then times reading it through a cursor and
// through repeated single calls. The host must be loaded before any table service is used, and the
// file written before the first walk. The fastest walk is the one reported. next_record_number is
// timed first with no stream open, then with one held open, so those two steps cannot be swapped.
// Exit status 2 means bad usage or failed setup, 1 a failed measurement or a nonzero stop.
const GlavroControlApi* g_api = nullptr;

// One walk of the current warehouse's goods file; answers the seconds, or -1.
double Walk(long expected) {
    alignas(8) unsigned char cursor[sdk::kCursorSize] = {};
    void* buffer = table_buffer(sdk::kTableGoods);
    char path[260];
    if (!table_file_path(sdk::kFileGoods, &buffer, path, 0))
        return -1;
    auto t0 = Clock::now();
    long records = 0;
    int r = table_cursor_open(cursor, buffer, sdk::kFileGoods, path, 0, 0);
    // A zero from the open skips the loop and stays in r. Otherwise the loop ends on the first
    // answer other than 1, and only -1 counts as a normal end of the file.
    while (r && (r = table_cursor_next(cursor)) == 1)
        ++records;
    // The clock stops before close and destroy, so the figure covers the open and the reads only.
    auto t1 = Clock::now();
    table_cursor_close(cursor);
    table_cursor_destroy(cursor);
    return r == -1 && records == expected ? Sekundy(t1 - t0) : -1;
}

template <class F>
double NanosecondsPerCall(int calls, F&& f) {
    auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i)
        f(i);
    // Loop overhead is included: 20 calls in 0.001 s give 50000 ns per call.
    return 1e9 * Sekundy(Clock::now() - t0) / calls;
}

}  // namespace

int main(int argc, char** argv) {
    long n = 30000;
    int runs = 3;
    fs::path dir = fs::temp_directory_path() / "table_walk_bench";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Text that is not a number parses as 0 and is raised to 1, which keeps the later
        // divisions by n valid. An option without its value falls through to the usage message.
        if (a == "--n" && i + 1 < argc)
            n = std::max(1L, std::atol(argv[++i]));
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--data" && i + 1 < argc)
            dir = argv[++i];
        else {
            std::fprintf(stderr, "usage: table_walk_bench [--n N] [--runs R] [--data DIR]\n");
            return 2;
        }
    }
    g_api = bench::ZaladujHosta(dir);
    if (!g_api)
        return 2;
    std::vector<unsigned char> records(static_cast<std::size_t>(n) * sdk::k9::kSize, 0);
    for (long i = 0; i < n; ++i) {
        unsigned char* r = records.data() + static_cast<std::size_t>(i) * sdk::k9::kSize;
        // Goods numbers start at 1 and wrap after kMaxGoods, so a larger n repeats them, while the
        // code text is built from i itself.
        glavro::SetRecordShort(r, sdk::k9::kGoodsNumber, static_cast<std::int16_t>(1 + i % sdk::k9::kMaxGoods));
        glavro::SetRecordText(r, sdk::k9::kCode, sdk::k9::kCodeWidth, "59" + std::to_string(i));
    }
    std::string why =
        glavro::WriteTableFile((dir / glavro::GoodsFileName(1)).string(), sdk::kTableGoods, sdk::k9::kSize, records);
    if (!why.empty()) {
        std::fprintf(stderr, "goods file: %s\n", why.c_str());
        return 2;
    }

    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        double s = Walk(n);
        if (s < 0) {
            std::fprintf(stderr, "the walk did not read %ld records\n", n);
            return 1;
        }
        best = std::min(best, s);
    }
    std::printf("cursor walk: %ld records, %.0f records/s, %.1f ns/record\n", n, n / best, 1e9 * best / n);

    // Volatile, so the optimizer must keep every use of the results.
    volatile std::uintptr_t sink = 0;
    std::printf("table_buffer(49):          %8.1f ns/call\n", NanosecondsPerCall(1000000, [&](int) {
                    sink = sink + reinterpret_cast<std::uintptr_t>(table_buffer(49));
                }));
    std::printf("next_record_number(4):     %8.1f ns/call (reads the file)\n",
                NanosecondsPerCall(20, [&](int) { sink = sink + next_record_number(4); }));
    int count = 0;
    char path[260];
    warehouse_file_path(1, path, "MMM", ".MGR", 103);
    void* stream = _fopensw_check(4, path, table_buffer(49), &count, nullptr, 0, 0, 0);
    if (!stream) {
        std::fprintf(stderr, "_fopensw_check refused the goods file\n");
        return 1;
    }
    std::printf("  with the file open:      %8.1f ns/call\n",
                NanosecondsPerCall(100000, [&](int) { sink = sink + next_record_number(4); }));
    // Closed before the removal, since Windows normally refuses to delete an open file.
    close_table_file(1, 0, &stream, 0);
    std::error_code ec;
    fs::remove(dir / glavro::GoodsFileName(1), ec);
    return g_api->stop() == 0 ? 0 : 1;
}
