//===- price_list_bench.cpp - A large promotion against the price change --===//
//
// A special price list of a large promotion against the price change.
//
//   price_list_bench.exe [--items N] [--change-items M] [--data DIR]
//
// The shop (made anew in DIR): warehouses 0 ... 3 with 25,000 goods each
// and file 931 with 1,000 older lists of other names. Reported, measured in
// the same run on the same shop and items:
//  - the promotion of N recognised items (default 100,000) into one list:
//    the time of ZastosujCennik and its cost per item;
//  - the price change of the first M of those items (default 10,000): its
//    cost per item;
//  - the ratio of the two costs per item (goal: a list item costs no more
//    than a price change item, ratio <= 1).
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_host.h"
#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "hostsim/storage/table_file.h"
#include "import/CImpVelmoranCen.h"

namespace {

namespace fs = std::filesystem;
using bench::Sekundy;
using bench::Zegar;

// Together with kTowarowNaMagazyn this caps --items at 4 * 25,000 = 100,000, the point up to which
// Pozycje names no goods twice. Goods numbers are stored as 16-bit values, so the count per
// warehouse must stay at or below 32,767.
constexpr int kMagazyny = 4;
constexpr int kTowarowNaMagazyn = 25000;
// The older lists take the numbers 1 to 1000, and main reads the new list back from
// pricelist1001.tab. Changing this count means changing that file name too.
constexpr int kStarychCennikow = 1000;

// True on success: WriteTableFile answers an empty text when the table was written, otherwise the
// reason, which goes to stderr.
bool Zapisz(const fs::path& plik, int tabela, int rozmiar, const std::vector<unsigned char>& rekordy) {
    std::string why = glavro::WriteTableFile(plik.string(), tabela, rozmiar, rekordy);
    if (!why.empty())
        std::fprintf(stderr, "%s %s\n", plik.string().c_str(), why.c_str());
    return why.empty();
}

// Deletes katalog with everything in it before building, so --data must name a directory whose
// content may be lost. Stops at the first table that cannot be written.
bool PrzygotujSklep(const fs::path& katalog) {
    std::error_code ec;
    fs::remove_all(katalog, ec);
    fs::create_directories(katalog, ec);
    std::vector<unsigned char> r(sdk::warehouse_record::kSize * kMagazyny, 0);
    for (int m = 0; m < kMagazyny; ++m)
        glavro::SetRecordShort(r.data() + m * sdk::warehouse_record::kSize, sdk::warehouse_record::kNumber,
                               static_cast<std::int16_t>(m));
    if (!Zapisz(katalog / glavro::kWarehousesFile, sdk::kTableWarehouses, sdk::warehouse_record::kSize, r) ||
        !Zapisz(katalog / glavro::kCodesFile, sdk::kTableCodes, sdk::code_record::kSize, {}))
        return false;
    for (int m = 0; m < kMagazyny; ++m) {
        // The buffer is reused for each warehouse; assign zeroes all of it, so no field of the
        // previous table carries over.
        r.assign(static_cast<std::size_t>(kTowarowNaMagazyn) * sdk::k9::kSize, 0);
        for (int nr = 1; nr <= kTowarowNaMagazyn; ++nr) {
            // Goods numbers start at 1 and records at 0, so goods 1 sits in record 0 and goods
            // 25,000 in record 24,999.
            unsigned char* g = r.data() + static_cast<std::size_t>(nr - 1) * sdk::k9::kSize;
            glavro::SetRecordShort(g, sdk::k9::kGoodsNumber, static_cast<std::int16_t>(nr));
            char kod[32];
            // The warehouse prefix keeps codes distinct across the shop: goods 17 of warehouse 2
            // gets M2-00017.
            std::snprintf(kod, sizeof kod, "M%d-%05d", m, nr);
            glavro::SetRecordText(g, sdk::k9::kCode, sdk::k9::kCodeWidth, kod);
            glavro::SetRecordText(g, sdk::k9::kName, sdk::k9::kNameWidth, "Towar " + std::to_string(nr));
        }
        if (!Zapisz(katalog / glavro::GoodsFileName(m), sdk::kTableGoods, sdk::k9::kSize, r))
            return false;
    }
    r.assign(static_cast<std::size_t>(kStarychCennikow) * sdk::prom::kSize, 0);
    for (int i = 0; i < kStarychCennikow; ++i) {
        unsigned char* h = r.data() + static_cast<std::size_t>(i) * sdk::prom::kSize;
        glavro::SetRecordShort(h, sdk::prom::kStatus, 2);
        glavro::SetRecordText(h, sdk::prom::kName, sdk::prom::kNameWidth + 1, "Lista " + std::to_string(i));
        std::int32_t numer = i + 1;
        // Copied bytewise, since a field inside a packed byte record need not be aligned for a
        // 32-bit store.
        std::memcpy(h + sdk::prom::kListNumber, &numer, sizeof numer);
    }
    return Zapisz(katalog / "pricelists.tab", sdk::kTablePriceLists, sdk::prom::kSize, r);
}

// The recognised items, as recognition leaves them: spread over the four
// warehouses, each goods once.
bool Pozycje(CImpVelmoranCen& obiekt, long n) {
    // Taken from the host's allocator because the block becomes the document's own item list, the
    // one the reader grows with mem_realloc.
    auto* p = static_cast<PozycjaDokumentu*>(mem_alloc(static_cast<unsigned>(n * sizeof(PozycjaDokumentu))));
    if (!p)
        return false;
    // Fields not set in the loop stay zero or empty text.
    std::memset(p, 0, static_cast<std::size_t>(n) * sizeof(PozycjaDokumentu));
    for (long i = 0; i < n; ++i) {
        p[i].NrMagazynu = static_cast<std::int16_t>(i % kMagazyny);
        // Moves to the next goods once all four warehouses had the current one: i = 0 ... 3 give
        // goods 1 in warehouses 0 ... 3, i = 4 gives goods 2 in warehouse 0, and i = 99,999 gives
        // goods 25,000 in warehouse 3.
        p[i].NrTowaru = static_cast<std::int16_t>(1 + (i / kMagazyny) % kTowarowNaMagazyn);
        p[i].CenaBrutto = 10000.0 + static_cast<double>(i % 5000);
        p[i].CenaNetto = 9000.0 + static_cast<double>(i % 5000);
    }
    obiekt.Dokument.Pozycje = p;
    obiekt.Dokument.IloscPozycji = static_cast<std::int32_t>(n);
    // Capacity equals the count: the list is handed over full.
    obiekt.Dokument.PojemnoscPozycji = static_cast<std::int32_t>(n);
    return true;
}

}  // namespace

// Exits with 0 when the goal is met, 1 when the list is incomplete or the ratio is above 1, and 2
// on bad arguments or failed preparation.
int main(int argc, char** argv) {
    long pozycji = 100000;
    long zmian = 10000;
    fs::path katalog = fs::temp_directory_path() / "price_list_bench";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--items" && i + 1 < argc) {
            // Text that is no number reads as 0 and is raised to 1, which also keeps the division
            // per item below valid.
            pozycji = std::clamp(std::atol(argv[++i]), 1L, static_cast<long>(kMagazyny) * kTowarowNaMagazyn);
        } else if (a == "--change-items" && i + 1 < argc) {
            zmian = std::max(1L, std::atol(argv[++i]));
        } else if (a == "--data" && i + 1 < argc) {
            katalog = argv[++i];
        } else {
            std::fprintf(stderr, "usage: price_list_bench [--items N] [--change-items M] [--data DIR]\n");
            return 2;
        }
    }
    // Done after the loop so that the order of the options does not matter: --items 500 alone
    // lowers the default 10,000 changes to 500.
    zmian = std::min(zmian, pozycji);
    if (!PrzygotujSklep(katalog))
        return 2;
    const GlavroControlApi* api = bench::ZaladujHosta(katalog);
    if (!api)
        return 2;
    api->set("unattended", "1");

    CImpVelmoranCen lista;
    if (lista.PrzygotujBuforyTabel(velmoran::kTypPromocja) != 0 || !Pozycje(lista, pozycji))
        return 2;
    // Matches none of the older names, Lista 0 ... Lista 999, so the promotion is a new list.
    std::snprintf(lista.Dokument.NazwaHZC, sizeof lista.Dokument.NazwaHZC, "Promocja");
    std::snprintf(lista.Dokument.TypDok, sizeof lista.Dokument.TypDok, "%s", velmoran::kTypPromocja);
    for (int m = 0; m < kMagazyny; ++m)
        lista.Konfiguracja.magazyny[m] = 1;
    // Only ZastosujCennik is timed; filling the items before it and reading the result back after
    // it stay outside.
    auto t0 = Zegar::now();
    int wynik = lista.ZastosujCennik(velmoran::kTypPromocja);
    double sekundyListy = Sekundy(Zegar::now() - t0);
    std::vector<unsigned char> pozycjeListy;
    std::string why = glavro::ReadTableFile((katalog / "pricelist1001.tab").string(), sdk::kTablePriceListItems,
                                            sdk::prom_dok::kSize, pozycjeListy);
    long zapisanych = static_cast<long>(pozycjeListy.size() / sdk::prom_dok::kSize);
    // A list cut short would make the cost per item meaningless, so the answer, the file and its
    // record count must all agree before anything is reported.
    if (wynik != 0 || !why.empty() || zapisanych != pozycji) {
        std::fprintf(stderr, "the list was not made whole: answer %d, %ld of %ld items (%s)\n", wynik, zapisanych,
                     pozycji, why.c_str());
        return 1;
    }

    // A second object with its own item block. Pozycje derives each item from its index alone, so
    // these equal the first M items of the list.
    CImpVelmoranCen zmiana;
    if (zmiana.PrzygotujBuforyTabel(velmoran::kTypZmiana) != 0 || !Pozycje(zmiana, zmian))
        return 2;
    t0 = Zegar::now();
    zmiana.ZastosujCennik(velmoran::kTypZmiana);
    double sekundyZmiany = Sekundy(Zegar::now() - t0);

    // The runs differ in length, so only costs per item compare: 1.0 s over 100,000 items is 10
    // us, 0.2 s over 10,000 is 20 us, and the ratio 0.5 meets the goal.
    double naPozycjeListy = sekundyListy / static_cast<double>(pozycji);
    double naZmiane = sekundyZmiany / static_cast<double>(zmian);
    std::printf("special price list: %ld items into one list beside %d older lists: %.3f s, %.1f us per item\n",
                pozycji, kStarychCennikow, sekundyListy, naPozycjeListy * 1e6);
    std::printf("price change: %ld items on the same shop: %.3f s, %.1f us per item\n", zmian, sekundyZmiany,
                naZmiane * 1e6);
    double stosunek = naPozycjeListy / naZmiane;
    std::printf("list item / price change item: %.3f (goal: at most 1) %s\n", stosunek,
                stosunek <= 1.0 ? "met" : "NOT MET");
    return stosunek <= 1.0 ? 0 : 1;
}
