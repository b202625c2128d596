// The price-change import on the full-size shop: the data and the parts of
// bench/import_bench.sh, which times the whole run against SQLite.
//
//   import_bench.exe shop DIR             make the shop in DIR (bench_shop.h)
//   import_bench.exe prices FILE N        write a price change of N items
//   import_bench.exe config DIR INPUT     the plug-in's configuration in DIR:
//                                         input directory INPUT, warehouses
//                                         0 ... 29, no new goods
//   import_bench.exe tables DIR OUT       the shop's goods and codes as CSV
//                                         (OUT/goods.csv, OUT/codes.csv)
//   import_bench.exe prices-of DIR        warehouse;goods;net;gross of every
//                                         goods record, in the host's units
//
// The price file: item i has the code of goods 1 + (i / 30) % 32767 of
// warehouse i % 30, every tenth (i % 10 == 7) in lower case, every tenth
// (i % 10 == 5) a code of the code table instead, and every hundredth
// (i % 100 == 99) a code no warehouse knows.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_shop.h"
#include "config/KonfiguracjaCennikow.h"
#include "hostsim/tablefile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUzycie =
    "usage: import_bench.exe shop DIR | prices FILE N | config DIR INPUT | tables DIR OUT | prices-of DIR\n";

// The code of item i of the price file.
std::string KodPozycji(long i) {
    char t[32];
    if (i % 100 == 99) {
        std::snprintf(t, sizeof t, "X-%07ld", i);
        return t;
    }
    int magazyn = static_cast<int>(i % bench::kMagazyny);
    if (i % 10 == 5) {
        // A row of the code table that belongs to a selected warehouse.
        int wiersz = static_cast<int>((i / 100) % (bench::kWierszyKodow / bench::kMagazynowKodow)) *
                         bench::kMagazynowKodow +
                     static_cast<int>((i / 10) % bench::kMagazyny);
        return bench::KodDodatkowy(wiersz);
    }
    std::string kod = bench::KodTowaru(magazyn, 1 + static_cast<int>((i / bench::kMagazyny) % bench::kTowarow));
    if (i % 10 == 7)
        for (char& c : kod)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return kod;
}

int Ceny(const char* plik, long n) {
    FILE* f = std::fopen(plik, "wb");
    if (!f) {
        std::fprintf(stderr, "%s cannot be written\n", plik);
        return 2;
    }
    static char bufor[1 << 20];
    std::setvbuf(f, bufor, _IOFBF, sizeof bufor);
    std::fprintf(f, "TypPolskichLiter:CP1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Zmiana cen %ld\r\nData:2024-05-01\r\n", n);
    static const char* const kStawki[] = {"23", "8", "5"};
    for (long i = 0; i < n; ++i) {
        long grosze = static_cast<long>(100 + (static_cast<long long>(i) * 7919) % 99900);
        std::fprintf(f, "Linia:Nazwa{Towar %ld}Kod{%s}VAT{%s}JM{szt}CenaSp{b%ld.%02ld}\r\n", i, KodPozycji(i).c_str(),
                     kStawki[i % 3], grosze / 100, grosze % 100);
    }
    bool ok = std::fclose(f) == 0;
    if (!ok)
        std::fprintf(stderr, "%s cannot be written\n", plik);
    return ok ? 0 : 2;
}

int Konfiguracja(const fs::path& katalog, const std::string& wejscie) {
    if (wejscie.empty() || wejscie.size() > velmoran::kDlugoscKatalogu) {
        std::fprintf(stderr, "the input directory must have 1 to %d characters\n", velmoran::kDlugoscKatalogu);
        return 2;
    }
    KonfiguracjaCennikow k{};
    std::memcpy(k.katalog, wejscie.data(), wejscie.size());
    for (int m = 0; m < bench::kMagazyny; ++m)
        k.magazyny[m] = 1;
    fs::path plik = katalog / velmoran::kPlikKonfiguracji;
    FILE* f = std::fopen(plik.string().c_str(), "wb");
    bool ok = f && std::fwrite(&k, sizeof k, 1, f) == 1;
    ok = f && std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "%s cannot be written\n", plik.string().c_str());
    return ok ? 0 : 2;
}

long long Jednostki(double cena) { return std::llround(cena); }

bool CzytajTowary(const fs::path& katalog, int magazyn, std::vector<unsigned char>& rekordy) {
    fs::path plik = katalog / glavro::GoodsFileName(magazyn);
    std::string why = glavro::ReadTableFile(plik.string(), sdk::kTableGoods, sdk::k9::kSize, rekordy);
    if (!why.empty())
        std::fprintf(stderr, "%s %s\n", plik.string().c_str(), why.c_str());
    return why.empty();
}

// Writes what the SQLite side loads: the same records, read from the files.
int Tabele(const fs::path& katalog, const fs::path& cel) {
    FILE* towary = std::fopen((cel / "goods.csv").string().c_str(), "wb");
    FILE* kody = std::fopen((cel / "codes.csv").string().c_str(), "wb");
    bool ok = towary && kody;
    if (ok) {
        std::fputs("warehouse;goods;code;name;unit;vat1;vat2;net;gross\n", towary);
        std::vector<unsigned char> rekordy;
        for (int m = 0; ok && m < bench::kMagazyny; ++m) {
            ok = CzytajTowary(katalog, m, rekordy);
            for (std::size_t p = 0; ok && p < rekordy.size(); p += sdk::k9::kSize) {
                const unsigned char* r = rekordy.data() + p;
                using namespace sdk::k9;
                std::fprintf(towary, "%d;%d;%s;%s;%s;%d;%d;%lld;%lld\n", m, glavro::RecordShort(r, kGoodsNumber),
                             glavro::CsvField(glavro::RecordText(r, kCode, kCodeWidth)).c_str(),
                             glavro::CsvField(glavro::RecordText(r, kName, kNameWidth)).c_str(),
                             glavro::CsvField(glavro::RecordText(r, kUnit, kUnitWidth)).c_str(),
                             glavro::RecordShort(r, kVat1), glavro::RecordShort(r, kVat2),
                             Jednostki(glavro::RecordDouble(r, kNet)), Jednostki(glavro::RecordDouble(r, kGross)));
            }
        }
        fs::path plik = katalog / glavro::kCodesFile;
        std::string why =
            ok ? glavro::ReadTableFile(plik.string(), sdk::kTableCodes, sdk::code_record::kSize, rekordy) : "";
        if (!why.empty()) {
            std::fprintf(stderr, "%s %s\n", plik.string().c_str(), why.c_str());
            ok = false;
        }
        std::fputs("code;warehouse;goods\n", kody);
        for (std::size_t p = 0; ok && p < rekordy.size(); p += sdk::code_record::kSize) {
            const unsigned char* r = rekordy.data() + p;
            using namespace sdk::code_record;
            std::fprintf(kody, "%s;%d;%d\n", glavro::CsvField(glavro::RecordText(r, kCode, kCodeWidth)).c_str(),
                         glavro::RecordShort(r, kWarehouse), glavro::RecordShort(r, kGoodsNumber));
        }
    } else {
        std::fprintf(stderr, "%s cannot be written\n", cel.string().c_str());
    }
    if (towary && std::fclose(towary) != 0)
        ok = false;
    if (kody && std::fclose(kody) != 0)
        ok = false;
    return ok ? 0 : 2;
}

// The prices of every goods record, to compare both sides' results.
int CenyTowarow(const fs::path& katalog) {
    std::vector<unsigned char> rekordy;
    for (int m = 0; m < bench::kMagazyny; ++m) {
        if (!CzytajTowary(katalog, m, rekordy))
            return 2;
        for (std::size_t p = 0; p < rekordy.size(); p += sdk::k9::kSize) {
            const unsigned char* r = rekordy.data() + p;
            std::printf("%d;%d;%lld;%lld\n", m, glavro::RecordShort(r, sdk::k9::kGoodsNumber),
                        Jednostki(glavro::RecordDouble(r, sdk::k9::kNet)),
                        Jednostki(glavro::RecordDouble(r, sdk::k9::kGross)));
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 2 && a[0] == "shop") {
        std::error_code ec;
        fs::create_directories(a[1], ec);
        return bench::PrzygotujSklep(a[1]) ? 0 : 2;
    }
    if (a.size() == 3 && a[0] == "prices") {
        char* koniec = nullptr;
        long n = std::strtol(a[2].c_str(), &koniec, 10);
        if (*koniec == '\0' && n >= 0)
            return Ceny(a[1].c_str(), n);
    }
    if (a.size() == 3 && a[0] == "config")
        return Konfiguracja(a[1], a[2]);
    if (a.size() == 3 && a[0] == "tables")
        return Tabele(a[1], a[2]);
    if (a.size() == 2 && a[0] == "prices-of")
        return CenyTowarow(a[1]);
    std::fputs(kUzycie, stderr);
    return 2;
}
