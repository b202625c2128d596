//===- price_reader_bench.cpp - The reader against bare line reading ------===//
//
// Price-file reader against the host's bare line reading of the same file.
//
//   price_reader_bench.exe [--n N[,N...]] [--runs R] [--services] [--data DIR]
//
// For each N a price file of N item lines is generated in the host's data
// directory; it is read (a) with file_gets only and (b) as the import reads
// it: file_gets, the line-end fix, and DodajPozycjeDoDokumentu for each item
// line. Reported: items per second of both, the ratio (b)/(a) measured in the
// same run, and the cost per item, which should stay flat as N grows. Beside
// them (c): the item list alone, grown through mem_realloc by the reader's
// step and each record written once, which is the share of (b) that fresh
// memory costs whatever the parsing does.
// --services adds the cost of one call of each host service the reader uses.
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
#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"

namespace {

namespace fs = std::filesystem;
using bench::Sekundy;
using bench::Zegar;

const GlavroControlApi* g_api = nullptr;

void Generuj(const fs::path& plik, long n) {
    FILE* f = std::fopen(plik.string().c_str(), "wb");
    std::fputs(
        "TypPolskichLiter:CP1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Zmiana cen \xB9\xEA\r\n"
        "Data:2024-05-01\r\nDataOdCzas:8:00\r\n",
        f);
    static const char* const kStawki[] = {"23", "8", "5", "0", "zw"};
    for (long i = 0; i < n; ++i) {
        std::fprintf(f,
                     "Linia:Nazwa{Towar %07ld opis dla sklepu}Kod{59%011ld}VAT{%s}JM{szt}CenaSp{%c%ld.%02ld}"
                     "Asortyment{A%ld}\r\n",
                     i, i, kStawki[i % 5], (i % 3) ? 'b' : 'n', 1 + i % 500, i % 100, i % 10);
    }
    std::fclose(f);
}

// (a) the host's bare line reading.
double CzytajGoleLinie(const char* nazwa, long& linie) {
    char bufor[velmoran::kRozmiarLiniiPliku];
    void* plik = OtworzStrumien(nazwa, "rb");
    if (!plik)
        return -1;
    linie = 0;
    auto t0 = Zegar::now();
    while (file_gets(bufor, sizeof bufor, plik))
        ++linie;
    auto t1 = Zegar::now();
    file_close(plik);
    return Sekundy(t1 - t0);
}

// (b) the reader, as the import runs it.
double CzytajCennik(const char* nazwa, long& pozycje) {
    CImpVelmoranCen o;
    o.WyczyscDokument();
    o.PlikImportu = OtworzStrumien(nazwa, "rb");
    if (!o.PlikImportu)
        return -1;
    auto t0 = Zegar::now();
    bool calosc = o.WczytajTrescPliku("HZC_ZMIANA");
    auto t1 = Zegar::now();
    file_close(o.PlikImportu);
    o.PlikImportu = nullptr;
    pozycje = calosc ? o.Dokument.IloscPozycji : -1;
    return Sekundy(t1 - t0);
}

// (c) the item list alone: grown as the reader grows it, each record written.
double PamiecListy(long n) {
    void* blok = nullptr;
    long pojemnosc = 0;
    PozycjaDokumentu pozycja;
    std::memset(&pozycja, 0, sizeof pozycja);
    auto t0 = Zegar::now();
    for (long i = 0; i < n; ++i) {
        if (i >= pojemnosc) {
            pojemnosc += velmoran::kPrzyrostPozycji;
            if (!mem_realloc(&blok, static_cast<unsigned>(pojemnosc) * static_cast<unsigned>(sizeof pozycja))) {
                mem_free(blok);
                return -1;
            }
        }
        pozycja.NrTowaru = static_cast<std::int16_t>(i);
        std::memcpy(static_cast<PozycjaDokumentu*>(blok) + i, &pozycja, sizeof pozycja);
    }
    auto t1 = Zegar::now();
    mem_free(blok);
    return Sekundy(t1 - t0);
}

// Cost of one call of each host service that the reader makes per item.
void KosztUslug() {
    constexpr int kWywolan = 200000;
    char cel[64];
    volatile double suma = 0;
    auto mierz = [&](const char* nazwa, auto&& wywolanie) {
        auto t0 = Zegar::now();
        for (int i = 0; i < kWywolan; ++i)
            wywolanie(i);
        double ns = 1e9 * Sekundy(Zegar::now() - t0) / kWywolan;
        std::printf("  %-20s %8.1f ns/call\n", nazwa, ns);
    };
    std::printf("host services, per call:\n");
    mierz("text_compare_n", [&](int) { suma = suma + text_compare_n("Nazwa{Towar}", "CenaSp{b", 8); });
    mierz("copy_text", [&](int) { copy_text(cel, "Towar 0000123 opis dla sklepu", 30); });
    mierz("vat_code_from_text", [&](int) { suma = suma + vat_code_from_text("23"); });
    mierz("text_to_double", [&](int) { suma = suma + text_to_double("12.99"); });
    mierz("round_amount", [&](int i) { suma = suma + round_amount(129900.0 + i, 100); });
    mierz("convert_gross_net", [&](int i) { suma = suma + convert_gross_net(1, 1, 129900.0 + i, 100); });
    mierz("double_to_long", [&](int i) { suma = suma + static_cast<double>(double_to_long(0.5 + i)); });
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> rozmiary = {10000, 100000, 1000000};
    int powtorzenia = 3;
    bool uslugi = false;
    fs::path katalog = fs::temp_directory_path() / "price_reader_bench";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--n" && i + 1 < argc) {
            rozmiary.clear();
            std::string lista = argv[++i];
            for (std::size_t p = 0; p < lista.size();) {
                std::size_t q = lista.find(',', p);
                rozmiary.push_back(std::atol(lista.substr(p, q - p).c_str()));
                p = q == std::string::npos ? lista.size() : q + 1;
            }
        } else if (a == "--runs" && i + 1 < argc) {
            powtorzenia = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--services") {
            uslugi = true;
        } else if (a == "--data" && i + 1 < argc) {
            katalog = argv[++i];
        } else {
            std::fprintf(stderr, "usage: price_reader_bench [--n N[,N...]] [--runs R] [--services] [--data DIR]\n");
            return 2;
        }
    }
    g_api = bench::ZaladujHosta(katalog);
    if (!g_api)
        return 2;
    if (uslugi)
        KosztUslug();

    std::printf("%10s %14s %14s %8s %12s %12s %12s\n", "items", "bare lines/s", "reader items/s", "ratio",
                "bare ns/line", "reader ns/item", "list ns/item");
    int wynik = 0;
    for (long n : rozmiary) {
        const char* nazwa = "bench_cennik.txt";
        Generuj(katalog / nazwa, n);
        double gole = 1e30, czytnik = 1e30, lista = 1e30;
        long linie = 0, pozycje = 0;
        // Best of the runs, alternating so that all see the same cache.
        for (int r = 0; r < powtorzenia; ++r) {
            gole = std::min(gole, CzytajGoleLinie(nazwa, linie));
            czytnik = std::min(czytnik, CzytajCennik(nazwa, pozycje));
            lista = std::min(lista, PamiecListy(n));
        }
        if (pozycje != n || gole < 0 || czytnik < 0 || lista < 0) {
            std::fprintf(stderr, "N=%ld: read %ld items of %ld\n", n, pozycje, n);
            wynik = 1;
            continue;
        }
        double stosunek = czytnik / gole;
        std::printf("%10ld %14.0f %14.0f %7.2fx %12.1f %12.1f %12.1f%s\n", n, linie / gole, pozycje / czytnik, stosunek,
                    1e9 * gole / linie, 1e9 * czytnik / pozycje, 1e9 * lista / n,
                    stosunek > 3.0 ? "  (above the 3x goal)" : "");
        std::error_code ec;
        fs::remove(katalog / nazwa, ec);
    }
    if (g_api->live_blocks() != 0 || g_api->heap_faults() != 0) {
        std::fprintf(stderr, "host memory: %d live blocks, %d faults\n", g_api->live_blocks(), g_api->heap_faults());
        wynik = 1;
    }
    return wynik;
}
