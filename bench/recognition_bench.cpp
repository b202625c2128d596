//===- recognition_bench.cpp - The goods index and the recognition --------===//
//
// The goods index and the recognition on a shop of full size.
//
//   recognition_bench.exe [--runs R] [--items N] [--data DIR]
//
// The shop (made once in DIR and reused): warehouses 0 ... 29 with 32,767
// goods each, and a code table of 1,000,000 rows over 100 warehouses, 10,000
// of them each warehouse's. Reported, measured in the same run:
//  - the index build of warehouse 0 against the host's bare cursor walk over
//    the same two files (best of R each, alternating), and their ratio;
//  - comparisons per lookup over every entry and as many absent codes,
//    against floor(log2 n) + 1;
//  - the index's memory as the host's allocator counts it, per entry of
//    capacity;
//  - the recognition of an N-item price file (default 1,000,000) across the
//    30 warehouses, 1 % of the items unknown, and the process's peak memory.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_shop.h"
#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "recognition/IndeksMagazynu.h"

namespace {

namespace fs = std::filesystem;
using bench::Sekundy;
using bench::Zegar;

using bench::kMagazynowKodow;
using bench::kMagazyny;
using bench::KodTowaru;
using bench::kTowarow;
using bench::kWierszyKodow;

// The host's bare walk over warehouse 0's goods file and the code table:
// what any build must at least do. Answers the seconds, -1 on failure.
double GolyPrzebieg(long& rekordy) {
    *current_warehouse() = 0;
    alignas(8) unsigned char kursor[sdk::cursor::kSize] = {};
    void* bufor = table_buffer(sdk::kTableGoods);
    char sciezka[512] = "";
    rekordy = 0;
    auto t0 = Zegar::now();
    table_file_path(sdk::kFileGoods, &bufor, sciezka, 0);
    if (!table_cursor_open(kursor, bufor, sdk::kFileGoods, sciezka, 0, 0))
        return -1;
    while (table_cursor_next(kursor) == 1)
        ++rekordy;
    table_cursor_close(kursor);
    if (!table_cursor_open(kursor, nullptr, sdk::kFileCodes, nullptr, 0, 0))
        return -1;
    while (table_cursor_next(kursor) == 1)
        ++rekordy;
    table_cursor_close(kursor);
    auto t1 = Zegar::now();
    table_cursor_destroy(kursor);
    return Sekundy(t1 - t0);
}

// The index's memory alone, as a build of warehouse 0 takes it: allocated,
// zeroed and pointed, then freed.
double Przydzial(std::int32_t podpowiedz) {
    IndeksMagazynu x{};
    auto t0 = Zegar::now();
    PrzydzielIndeks(x, podpowiedz);
    auto t1 = Zegar::now();
    bool jest = x.BlokWpisow != nullptr;
    ZwolnijIndeks(x);
    return jest ? Sekundy(t1 - t0) : -1;
}

double Budowa() {
    ZwolnijIndeks(IndeksTowarow);
    auto t0 = Zegar::now();
    int wynik = ZrzucMagazynDoPamieci(0, IndeksTowarow);
    auto t1 = Zegar::now();
    return wynik ? Sekundy(t1 - t0) : -1;
}

struct Porownania {
    long wyszukan = 0;
    long najwiecej = 0;
    double suma = 0;
    long bledow = 0;
};

// Counts the comparisons of the very walk that ZnajdzTowar makes.
void Szukaj(Porownania& p, const std::string& kod, bool jest) {
    long n = 0;
    int i = PrzeszukajIndeks(IndeksTowarow.IloscWpisow, [&](int k) {
        ++n;
        return PorownajTeksty(kod.c_str(), IndeksTowarow.Wpisy[k]->Tekst);
    });
    if ((i >= 0) != jest)
        ++p.bledow;
    ++p.wyszukan;
    p.najwiecej = std::max(p.najwiecej, n);
    p.suma += static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
    int powtorzenia = 5;
    long pozycji = 1000000;
    fs::path katalog = fs::temp_directory_path() / "recognition_bench";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            powtorzenia = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--items" && i + 1 < argc) {
            pozycji = std::max(1L, std::atol(argv[++i]));
        } else if (a == "--data" && i + 1 < argc) {
            katalog = argv[++i];
        } else {
            std::fprintf(stderr, "usage: recognition_bench [--runs R] [--items N] [--data DIR]\n");
            return 2;
        }
    }
    std::error_code ec;
    fs::create_directories(katalog, ec);
    if (!bench::PrzygotujSklep(katalog))
        return 2;
    const GlavroControlApi* api = bench::ZaladujHosta(katalog);
    if (!api)
        return 2;
    int wynik = 0;

    // The first build of a run raises the reserve and builds again.
    double pierwsza = Budowa();
    std::int32_t zapasPoPierwszej = ZapasIndeksu;
    double golo = 1e30, budowa = 1e30, przydzial = 1e30;
    long rekordy = 0;
    for (int r = 0; r < powtorzenia; ++r) {
        golo = std::min(golo, GolyPrzebieg(rekordy));
        budowa = std::min(budowa, Budowa());
        przydzial = std::min(przydzial, Przydzial(kTowarow));
    }
    if (pierwsza < 0 || golo < 0 || budowa < 0) {
        std::fprintf(stderr, "a build or a walk failed\n");
        return 1;
    }
    std::printf("index build of warehouse 0 (%d goods + %d of %d code rows)\n", kTowarow,
                kWierszyKodow / kMagazynowKodow, kWierszyKodow);
    std::printf("  bare cursor walk, %ld records    %9.1f ms\n", rekordy, 1e3 * golo);
    std::printf("  build, best of %d               %9.1f ms   ratio %.2fx%s\n", powtorzenia, 1e3 * budowa,
                budowa / golo, budowa / golo > 2.0 ? "  (above the 2x goal)" : "");
    std::printf("  of which the index's memory     %9.1f ms (allocated, zeroed, pointed)\n", 1e3 * przydzial);
    std::printf("  first build (with the rerun)    %9.1f ms   ratio %.2fx; reserve now %d\n", 1e3 * pierwsza,
                pierwsza / golo, zapasPoPierwszej);

    // Memory of one index, from the host's allocator.
    ZwolnijIndeks(IndeksTowarow);
    long long przed = api->live_bytes();
    Budowa();
    long long bajty = api->live_bytes() - przed;
    std::printf("  index memory %lld bytes for capacity %d: %.2f bytes an entry (goal 33)\n", bajty,
                IndeksTowarow.PojemnoscIndeksu, static_cast<double>(bajty) / IndeksTowarow.PojemnoscIndeksu);

    // Comparisons per lookup.
    Porownania p;
    int n = IndeksTowarow.IloscWpisow;
    std::vector<std::string> obecne;
    for (int i = 0; i < n; ++i)
        obecne.emplace_back(IndeksTowarow.Wpisy[i]->Tekst);
    for (const std::string& kod : obecne) {
        Szukaj(p, kod, true);
        Szukaj(p, kod + "~", false);  // just after each entry
    }
    Szukaj(p, "", false);
    long granica = static_cast<long>(std::floor(std::log2(n))) + 1;
    std::printf("lookups: %ld over n = %d, comparisons max %ld, mean %.2f, bound %ld%s\n", p.wyszukan, n, p.najwiecej,
                p.suma / static_cast<double>(p.wyszukan), granica, p.najwiecej > granica ? "  (above the bound)" : "");
    if (p.bledow) {
        std::fprintf(stderr, "%ld lookups answered wrongly\n", p.bledow);
        wynik = 1;
    }
    ZwolnijIndeks(IndeksTowarow);

    // Recognition of a price file across the 30 warehouses.
    {
        CImpVelmoranCen o;
        char linia[128];
        for (long i = 0; i < pozycji; ++i) {
            if (i % 100 == 99)
                std::snprintf(linia, sizeof linia, "Linia:Kod{X-%07ld}VAT{23}CenaSp{b1.00}\n", i);
            else
                std::snprintf(
                    linia, sizeof linia, "Linia:Kod{%s}VAT{23}CenaSp{b1.00}\n",
                    KodTowaru(static_cast<int>(i % kMagazyny), 1 + static_cast<int>((i / kMagazyny) % kTowarow))
                        .c_str());
            o.DodajPozycjeDoDokumentu(linia);
        }
        for (int m = 0; m < kMagazyny; ++m)
            o.Konfiguracja.magazyny[m] = 1;
        auto t0 = Zegar::now();
        o.RozpoznajTowaryNaMag("bench.txt");
        double s = Sekundy(Zegar::now() - t0);
        long rozpoznane = 0;
        for (long i = 0; i < o.Dokument.IloscPozycji; ++i)
            rozpoznane += o.Dokument.Pozycje[i].NrTowaru != 0;
        std::printf("recognition of %d items across %d warehouses: %.2f s (%.2f us an item), %ld recognised\n",
                    o.Dokument.IloscPozycji, kMagazyny, s, 1e6 * s / o.Dokument.IloscPozycji, rozpoznane);
        long oczekiwane = pozycji - pozycji / 100;
        if (rozpoznane != oczekiwane) {
            std::fprintf(stderr, "recognised %ld, expected %ld\n", rozpoznane, oczekiwane);
            wynik = 1;
        }
    }
    bench::PokazPamiecSzczytowa();
    if (api->live_blocks() != 0 || api->heap_faults() != 0) {
        std::fprintf(stderr, "host memory: %d live blocks, %d faults\n", api->live_blocks(), api->heap_faults());
        wynik = 1;
    }
    return wynik;
}
