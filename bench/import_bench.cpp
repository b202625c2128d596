//===- import_bench.cpp - The price-change import, in parts ---------------===//
//
// The price-change import on the full-size shop: the data and the parts of
// bench/import_bench.sh, which times the whole run against SQLite.
//
//   import_bench.exe shop DIR             make the shop in DIR (bench_shop.h)
//   import_bench.exe prices FILE N        write a price change of N items
//   import_bench.exe config DIR INPUT [W] the plug-in's configuration in DIR:
//                                         input directory INPUT, warehouses
//                                         0 ... W - 1 (default 30), no new
//                                         goods
//   import_bench.exe small-shop DIR       a shop of 4 warehouses of 25,000
//                                         goods and a code table of 100,000
//                                         rows (25,000 each warehouse's)
//   import_bench.exe files DIR F N        F price changes of N items each on
//                                         the small shop, in DIR
//   import_bench.exe tables DIR OUT       the shop's goods and codes as CSV
//                                         (OUT/goods.csv, OUT/codes.csv)
//   import_bench.exe prices-of DIR        warehouse;goods;net;gross of every
//                                         goods record, in the host's units
//   import_bench.exe phases DIR FILE [S [TIMES]]
//                                         the import of FILE on the shop in
//                                         DIR, part by part (below); with
//                                         TIMES each part's host calls timed
//                                         into TIMES-PART.txt (call-times)
//   import_bench.exe copy SRC DST         KopiujPlik of SRC to DST, timed,
//                                         then the same pieces with ReadFile
//                                         and WriteFile alone
//   import_bench.exe hold                 waits until its input ends: keeps
//                                         wine's server and services up
//
// phases runs the plug-in's own steps of one file in this process, in the
// import's order, each timed: reading (open, WczytajTrescPliku, close),
// recognition (RozpoznajTowaryNaMag), applying (ZastosujCennik) and
// archiving (the archive directory, KopiujPlik, the removals; of a copy of
// FILE). Then, to show where the parts go, in the same run: the host's bare
// cursor walks that the recognition's index builds make, the raw reading of
// the same bytes in large blocks, their records copied from a mapping of
// the files, the index memory of the builds, and the host calls of one price
// change one by one over the first S recognised items (default 10,000), with
// the cost of showing the line of a price change and of a bare durable write
// beside them.
//
// The price file: item i has the code of goods 1 + (i / 30) % 32767 of
// warehouse i % 30, every tenth (i % 10 == 7) in lower case, every tenth
// (i % 10 == 5) a code of the code table instead, and every hundredth
// (i % 100 == 99) a code no warehouse knows.
//
//===----------------------------------------------------------------------===//
#include <fcntl.h>
#include <io.h>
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
#include "config/KonfiguracjaCennikow.h"
#include "host/BuforRekordu.h"
#include "host/OtworzPlik.h"
#include "host/TablicaFunkcjiHosta.h"
#include "hostsim/storage/table_file.h"
#include "hostsim/texts/csv.h"
#include "import/CImpVelmoranCen.h"
#include "import/KopiowaniePliku.h"
#include "recognition/IndeksMagazynu.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUzycie =
    "usage: import_bench.exe shop DIR | prices FILE N | config DIR INPUT [W] | tables DIR OUT | prices-of DIR\n"
    "                        | phases DIR FILE [S [TIMES]] | copy SRC DST | small-shop DIR | files DIR F N | hold\n";

// The small shop of the many-files comparison.
constexpr int kMaleMagazyny = 4;
constexpr int kMaleTowary = 25000;
constexpr int kMaleKody = 100000;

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
        int wiersz =
            static_cast<int>((i / 100) % (bench::kWierszyKodow / bench::kMagazynowKodow)) * bench::kMagazynowKodow +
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
    std::fprintf(f, "TypPolskichLiter:CP1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Zmiana cen %ld\r\nData:2024-05-01\r\n",
                 n);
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

// The small shop's goods code and code-table code.
std::string KodMalegoSklepu(int magazyn, int nr) {
    char t[32];
    std::snprintf(t, sizeof t, "S%d-%05d", magazyn, nr);
    return t;
}
std::string KodMalejTabeli(int wiersz) {
    char t[32];
    std::snprintf(t, sizeof t, "T%d-%06d", wiersz % kMaleMagazyny, wiersz);
    return t;
}

int MalySklep(const fs::path& katalog) {
    std::error_code ec;
    fs::create_directories(katalog, ec);
    std::vector<unsigned char> rekordy;
    for (int m = 0; m < kMaleMagazyny; ++m) {
        rekordy.assign(static_cast<std::size_t>(kMaleTowary) * sdk::k9::kSize, 0);
        for (int nr = 1; nr <= kMaleTowary; ++nr) {
            unsigned char* r = rekordy.data() + static_cast<std::size_t>(nr - 1) * sdk::k9::kSize;
            glavro::SetRecordShort(r, sdk::k9::kGoodsNumber, static_cast<std::int16_t>(nr));
            glavro::SetRecordText(r, sdk::k9::kCode, sdk::k9::kCodeWidth, KodMalegoSklepu(m, nr));
            glavro::SetRecordText(r, sdk::k9::kName, sdk::k9::kNameWidth, "Towar " + std::to_string(nr));
        }
        if (!bench::ZapiszTabele(katalog / glavro::GoodsFileName(m), sdk::kTableGoods, sdk::k9::kSize, rekordy))
            return 2;
    }
    rekordy.assign(static_cast<std::size_t>(kMaleKody) * sdk::code_record::kSize, 0);
    for (int w = 0; w < kMaleKody; ++w) {
        unsigned char* r = rekordy.data() + static_cast<std::size_t>(w) * sdk::code_record::kSize;
        glavro::SetRecordText(r, sdk::code_record::kCode, sdk::code_record::kCodeWidth, KodMalejTabeli(w));
        glavro::SetRecordShort(r, sdk::code_record::kWarehouse, static_cast<std::int16_t>(w % kMaleMagazyny));
        glavro::SetRecordShort(r, sdk::code_record::kGoodsNumber, static_cast<std::int16_t>(1 + w % kMaleTowary));
    }
    return bench::ZapiszTabele(katalog / glavro::kCodesFile, sdk::kTableCodes, sdk::code_record::kSize, rekordy) ? 0
                                                                                                                 : 2;
}

// F files of N items on the small shop: item j of file f is goods
// 1 + (f * N + j) * 37 % 25,000 of warehouse (f * N + j) % 4, every tenth a
// code of the code table; the same items whatever the split.
int Pliki(const fs::path& katalog, long plikow, long pozycji) {
    std::error_code ec;
    fs::create_directories(katalog, ec);
    for (long f = 0; f < plikow; ++f) {
        char nazwa[64];
        std::snprintf(nazwa, sizeof nazwa, "zmiana-%04ld.txt", f);
        FILE* out = std::fopen((katalog / nazwa).string().c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "%s cannot be written\n", (katalog / nazwa).string().c_str());
            return 2;
        }
        std::fprintf(out, "TypPolskichLiter:CP1250\r\nTypDok:HZC_ZMIANA\r\nNazwaHZC:Zmiana %ld\r\n", f);
        for (long j = 0; j < pozycji; ++j) {
            long i = f * pozycji + j;
            int magazyn = static_cast<int>(i % kMaleMagazyny);
            std::string kod = i % 10 == 5 ? KodMalejTabeli(static_cast<int>((i * 37) % kMaleKody))
                                          : KodMalegoSklepu(magazyn, 1 + static_cast<int>((i * 37) % kMaleTowary));
            long grosze = 100 + (i * 7919) % 99900;
            std::fprintf(out, "Linia:Nazwa{Towar %ld}Kod{%s}VAT{23}JM{szt}CenaSp{b%ld.%02ld}\r\n", i, kod.c_str(),
                         grosze / 100, grosze % 100);
        }
        if (std::fclose(out) != 0) {
            std::fprintf(stderr, "%s cannot be written\n", (katalog / nazwa).string().c_str());
            return 2;
        }
    }
    return 0;
}

int Konfiguracja(const fs::path& katalog, const std::string& wejscie, int magazynow) {
    if (wejscie.empty() || wejscie.size() > velmoran::kDlugoscKatalogu) {
        std::fprintf(stderr, "the input directory must have 1 to %d characters\n", velmoran::kDlugoscKatalogu);
        return 2;
    }
    KonfiguracjaCennikow k{};
    std::memcpy(k.katalog, wejscie.data(), wejscie.size());
    for (int m = 0; m < magazynow; ++m)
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
    std::string why = glavro::ReadTableFile(glavro::Utf8Of(plik), sdk::kTableGoods, sdk::k9::kSize, rekordy);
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
            ok ? glavro::ReadTableFile(glavro::Utf8Of(plik), sdk::kTableCodes, sdk::code_record::kSize, rekordy) : "";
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

using bench::Sekundy;
using bench::Zegar;

// One walk of a table file through the host's cursor: the records read, or
// -1 when it cannot be opened.
long PrzejdzKursorem(int plik, void* bufor, const char* sciezka) {
    alignas(8) unsigned char kursor[sdk::cursor::kSize] = {};
    long rekordy = -1;
    if (table_cursor_open(kursor, bufor, plik, sciezka, 0, 0)) {
        rekordy = 0;
        while (table_cursor_next(kursor) == 1)
            ++rekordy;
    }
    table_cursor_close(kursor);
    table_cursor_destroy(kursor);
    return rekordy;
}

// The bytes of a file read in blocks of 1 MiB, nothing else done with them.
long long CzytajSurowo(const fs::path& plik) {
    static std::vector<char> blok(1 << 20);
    FILE* f = std::fopen(plik.string().c_str(), "rb");
    if (!f)
        return -1;
    long long bajty = 0;
    for (std::size_t n; (n = std::fread(blok.data(), 1, blok.size(), f)) > 0;)
        bajty += static_cast<long long>(n);
    std::fclose(f);
    return bajty;
}

// The records of a table file copied one by one into a record buffer
// straight from a mapping of the file: what a mapped cursor would at least
// do. The records copied, or -1.
long KopiujZMapy(const fs::path& plik, int rozmiar) {
    static std::vector<unsigned char> bufor(32768);
    HANDLE f = CreateFileW(plik.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return -1;
    long rekordy = -1;
    HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const unsigned char* v = m ? static_cast<const unsigned char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    if (v) {
        glavro::TableHeader h;
        std::memcpy(&h, v, sizeof h);
        rekordy = h.record_count;
        const unsigned char* r = v + glavro::kTableHeaderSize;
        for (long i = 0; i < rekordy; ++i, r += rozmiar)
            std::memcpy(bufor.data(), r, static_cast<std::size_t>(rozmiar));
        UnmapViewOfFile(v);
    }
    if (m)
        CloseHandle(m);
    CloseHandle(f);
    return rekordy;
}

void Faza(const char* nazwa, double sekundy) { std::printf("phase %s %.3f\n", nazwa, sekundy); }
void Szczegol(const char* nazwa, double wartosc) { std::printf("detail %s %.10g\n", nazwa, wartosc); }

int Fazy(const fs::path& katalog, const fs::path& plik, long probka, const std::string& czasy) {
    const GlavroControlApi* api = bench::ZaladujHosta(katalog);
    if (!api)
        return 2;
    api->set("unattended", "1");
    CImpVelmoranCen o;
    if (o.WczytajKonfiguracje() != 0 || o.PrzygotujBuforyTabel(velmoran::kTypZmiana) != 0) {
        std::fprintf(stderr, "the configuration or the record buffer cannot be had (see %s)\n",
                     (katalog / "transcript.txt").string().c_str());
        return 2;
    }
    const std::string nazwa = plik.filename().string();
    // As within the menu command: the journal held, the shop's writes forced
    // to the disk at the durable points (the archive copy's close, the end).
    api->command_scope(1);
    // With TIMES, each part's host calls are timed into TIMES-PART.txt.
    auto mierz = [&](const char* faza) {
        if (!czasy.empty())
            api->set("call-times", *faza ? (czasy + "-" + faza + ".txt").c_str() : "");
    };

    mierz("reading");
    auto t0 = Zegar::now();
    o.WyczyscDokument();
    o.PlikImportu = OtworzWspolny(plik.string().c_str(), "rb");
    bool calosc = o.PlikImportu && o.WczytajTrescPliku(velmoran::kTypZmiana);
    if (o.PlikImportu)
        file_close(o.PlikImportu);
    o.PlikImportu = nullptr;
    auto t1 = Zegar::now();
    if (!calosc) {
        std::fprintf(stderr, "%s cannot be read as a price change\n", plik.string().c_str());
        return 2;
    }
    long long pamiecPozycji = api->live_bytes();
    mierz("recognition");
    auto t1b = Zegar::now();
    o.RozpoznajTowaryNaMag(nazwa.c_str());
    auto t2 = Zegar::now();
    long long pamiecPoRozpoznaniu = api->live_bytes();
    mierz("applying");
    auto t2b = Zegar::now();
    o.ZastosujCennik(velmoran::kTypZmiana);
    auto t3 = Zegar::now();

    // Archiving, of a copy of the file in an input directory of its own.
    fs::path wejscie = katalog / "phases_in", archiwum = katalog / "phases_in_arch";
    std::error_code ec;
    fs::create_directories(wejscie, ec);
    fs::copy_file(plik, wejscie / nazwa, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "%s cannot be copied: %s\n", plik.string().c_str(), ec.message().c_str());
        return 2;
    }
    const std::string zrodlo = (wejscie / nazwa).string(), cel = (archiwum / nazwa).string();
    mierz("archiving");
    auto t4 = Zegar::now();
    make_directory_path(cel.c_str());
    UsunPlik(cel.c_str());
    int kopia = KopiujPlik(zrodlo.c_str(), cel.c_str());
    int usuniety = kopia == velmoran::kKopiaGotowa ? UsunPlik(zrodlo.c_str()) : -1;
    auto t5 = Zegar::now();
    mierz("");
    if (kopia != velmoran::kKopiaGotowa || usuniety != 0) {
        std::fprintf(stderr, "archiving %s failed\n", zrodlo.c_str());
        return 2;
    }
    long rozpoznane = 0;
    for (long i = 0; i < o.Dokument.IloscPozycji; ++i)
        rozpoznane += o.Dokument.Pozycje[i].NrTowaru != 0;
    Faza("reading", Sekundy(t1 - t0));
    Faza("recognition", Sekundy(t2 - t1b));
    Faza("applying", Sekundy(t3 - t2b));
    Faza("archiving", Sekundy(t5 - t4));
    Szczegol("items", o.Dokument.IloscPozycji);
    Szczegol("recognised", rozpoznane);
    Szczegol("item-list-bytes", static_cast<double>(pamiecPozycji));
    // What recognition keeps allocated once done (the indexes it keeps).
    Szczegol("kept-after-recognition-bytes", static_cast<double>(pamiecPoRozpoznaniu - pamiecPozycji));
    if (!czasy.empty())
        return 0;  // the parts alone: what follows would be timed too

    // The host's part of the index builds: a cursor walk of each selected
    // warehouse's goods file and of the whole code table, as every build
    // makes them; the same bytes read raw; the index memory of the builds.
    short* biezacy = current_warehouse();
    const short poprzedni = *biezacy;
    int magazynow = 0;
    long rekordy = 0;
    long long bajty = 0;
    double kursor = 0, surowo = 0, surowoTowary = 0, mapa = 0, pamiec = 0;
    for (int m = 0; m < velmoran::kLiczbaMagazynow; ++m) {
        if (!o.Konfiguracja.magazyny[m])
            continue;
        ++magazynow;
        *biezacy = static_cast<short>(m);
        void* bufor = table_buffer(sdk::kTableGoods);
        char sciezka[512] = "";
        table_file_path(sdk::kFileGoods, &bufor, sciezka, 0);
        auto a = Zegar::now();
        long r1 = PrzejdzKursorem(sdk::kFileGoods, bufor, sciezka);
        long r2 = PrzejdzKursorem(sdk::kFileCodes, nullptr, nullptr);
        auto b = Zegar::now();
        long long b1 = CzytajSurowo(katalog / glavro::GoodsFileName(m));
        auto b1k = Zegar::now();
        long long b2 = CzytajSurowo(katalog / glavro::kCodesFile);
        auto c = Zegar::now();
        long m1 = KopiujZMapy(katalog / glavro::GoodsFileName(m), sdk::k9::kSize);
        long m2 = KopiujZMapy(katalog / glavro::kCodesFile, sdk::code_record::kSize);
        auto c2 = Zegar::now();
        IndeksMagazynu x{};
        PrzydzielIndeks(x, bench::kTowarow);
        ZwolnijIndeks(x);
        auto d = Zegar::now();
        if (r1 < 0 || r2 < 0 || b1 < 0 || b2 < 0 || m1 != r1 || m2 != r2) {
            std::fprintf(stderr, "warehouse %d: a table file cannot be walked\n", m);
            return 2;
        }
        rekordy += r1 + r2;
        bajty += b1 + b2;
        kursor += Sekundy(b - a);
        surowo += Sekundy(c - b);
        surowoTowary += Sekundy(b1k - b);
        mapa += Sekundy(c2 - c);
        pamiec += Sekundy(d - c2);
    }
    *biezacy = poprzedni;
    Szczegol("warehouses-walked", magazynow);
    Szczegol("cursor-records", static_cast<double>(rekordy));
    Szczegol("cursor-walk-s", kursor);
    Szczegol("raw-read-bytes", static_cast<double>(bajty));
    Szczegol("raw-read-s", surowo);
    // The goods files read once each and the code table once: what one walk
    // of the code table for every warehouse would read.
    Szczegol("raw-read-goods-s", surowoTowary);
    Szczegol("raw-read-codes-once-s", magazynow ? (surowo - surowoTowary) / magazynow : 0);
    Szczegol("mapped-copy-s", mapa);
    Szczegol("index-memory-s", pamiec);

    // One price change's host calls, one by one, as ZastosujCennik makes
    // them, over the first recognised items: the same prices written again.
    double czytanie = 0, dziennik = 0, zapis = 0;
    long zmian = 0;
    int* towar = current_goods_number();
    std::vector<std::uint8_t> przed(sdk::k9::kSize);
    for (long i = 0; i < o.Dokument.IloscPozycji && zmian < probka; ++i) {
        const PozycjaDokumentu& p = o.Dokument.Pozycje[i];
        if (!p.NrTowaru)
            continue;
        *towar = p.NrTowaru;
        *biezacy = p.NrMagazynu;
        auto a = Zegar::now();
        int jest = goods_record(-1, 0);
        auto b = Zegar::now();
        std::memcpy(przed.data(), o.RekK9, przed.size());
        UstawPole<double>(o.RekK9, sdk::k9::kGross, p.CenaBrutto);
        UstawPole<double>(o.RekK9, sdk::k9::kNet, p.CenaNetto);
        register_price_change(o.RekK9, przed.data(), 0, 1, velmoran::kOpisZmianyCen);
        auto c = Zegar::now();
        int zapisany = goods_record(2, 0);
        auto d = Zegar::now();
        if (!jest || !zapisany) {
            std::fprintf(stderr, "goods %d of warehouse %d cannot be read or written\n", p.NrTowaru, p.NrMagazynu);
            return 2;
        }
        czytanie += Sekundy(b - a);
        dziennik += Sekundy(c - b);
        zapis += Sekundy(d - c);
        ++zmian;
    }
    *biezacy = poprzedni;
    api->command_scope(0);
    // The line every price change shows, alone: the host's transcript.
    auto a = Zegar::now();
    for (long i = 0; i < zmian; ++i)
        api->say(
            "[host] price change: warehouse 7, goods 334 (M07-G00334): net 0.00 -> 421.69, gross 0.00 -> 455.43 "
            "(Velmoran TOP_40_HZC)");
    double linia = Sekundy(Zegar::now() - a);
    // A bare durable write of one record, as often, on a file of its own.
    double trwale = 0;
    {
        fs::path proba = katalog / "phases_flush.tmp";
        HANDLE h = CreateFileW(proba.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "%s cannot be made\n", proba.string().c_str());
            return 2;
        }
        std::vector<char> rekord(sdk::k9::kSize, 'x');
        auto a = Zegar::now();
        for (long i = 0; i < zmian; ++i) {
            DWORD n = 0;
            SetFilePointer(h, static_cast<LONG>((i % 1024) * sdk::k9::kSize), nullptr, FILE_BEGIN);
            if (!WriteFile(h, rekord.data(), static_cast<DWORD>(rekord.size()), &n, nullptr) || !FlushFileBuffers(h)) {
                std::fprintf(stderr, "%s cannot be written\n", proba.string().c_str());
                CloseHandle(h);
                return 2;
            }
        }
        trwale = Sekundy(Zegar::now() - a);
        CloseHandle(h);
        fs::remove(proba, ec);
    }
    Szczegol("sample-changes", zmian);
    Szczegol("goods-read-us", zmian ? 1e6 * czytanie / zmian : 0);
    Szczegol("journal-us", zmian ? 1e6 * dziennik / zmian : 0);
    Szczegol("shown-line-us", zmian ? 1e6 * linia / zmian : 0);
    Szczegol("goods-write-us", zmian ? 1e6 * zapis / zmian : 0);
    Szczegol("bare-durable-write-us", zmian ? 1e6 * trwale / zmian : 0);

    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc))
        Szczegol("peak-working-set-bytes", static_cast<double>(pmc.PeakWorkingSetSize));
    return 0;
}

// The same pieces as KopiujPlik's, moved with ReadFile and WriteFile alone:
// the platform's part of a copy. Seconds, or -1.
double KopiaGola(const std::string& zrodlo, const std::string& cel) {
    HANDLE we = CreateFileA(zrodlo.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE wy = CreateFileA(cel.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::vector<char> bufor(velmoran::kNajwiekszyKawalek);
    bool ok = we != INVALID_HANDLE_VALUE && wy != INVALID_HANDLE_VALUE;
    auto t0 = Zegar::now();
    for (DWORD n = 0; ok;) {
        ok = ReadFile(we, bufor.data(), static_cast<DWORD>(bufor.size()), &n, nullptr) != 0;
        if (!ok || n == 0)
            break;
        DWORD m = 0;
        ok = WriteFile(wy, bufor.data(), n, &m, nullptr) != 0 && m == n;
    }
    double s = Sekundy(Zegar::now() - t0);
    if (we != INVALID_HANDLE_VALUE)
        CloseHandle(we);
    if (wy != INVALID_HANDLE_VALUE)
        ok = CloseHandle(wy) != 0 && ok;
    return ok ? s : -1;
}

int Kopia(const std::string& zrodlo, const std::string& cel) {
    // The host runs on the destination's directory; nothing of it is kept.
    fs::path dane = fs::path(cel).parent_path() / "copy_host";
    std::error_code ec;
    fs::create_directories(dane, ec);
    if (!bench::ZaladujHosta(dane))
        return 2;
    auto t0 = Zegar::now();
    int wynik = KopiujPlik(zrodlo.c_str(), cel.c_str());
    double s = Sekundy(Zegar::now() - t0);
    if (wynik != velmoran::kKopiaGotowa) {
        std::fprintf(stderr, "KopiujPlik %s %s answered %d\n", zrodlo.c_str(), cel.c_str(), wynik);
        return 1;
    }
    const std::string gola = cel + ".win32";
    double g = KopiaGola(zrodlo, gola);
    fs::remove(gola, ec);
    if (g < 0) {
        std::fprintf(stderr, "ReadFile/WriteFile copy of %s failed\n", zrodlo.c_str());
        return 1;
    }
    std::printf("copy %.4f\ncopy-win32 %.4f\n", s, g);
    return 0;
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
    if ((a.size() == 3 || a.size() == 4) && a[0] == "config") {
        int magazynow = a.size() == 4 ? std::atoi(a[3].c_str()) : bench::kMagazyny;
        if (magazynow >= 1 && magazynow <= bench::kMagazyny)
            return Konfiguracja(a[1], a[2], magazynow);
    }
    if (a.size() == 2 && a[0] == "small-shop")
        return MalySklep(a[1]);
    if (a.size() == 4 && a[0] == "files") {
        long plikow = std::atol(a[2].c_str()), pozycji = std::atol(a[3].c_str());
        if (plikow > 0 && pozycji > 0)
            return Pliki(a[1], plikow, pozycji);
    }
    if (a.size() == 3 && a[0] == "tables")
        return Tabele(a[1], a[2]);
    if (a.size() == 2 && a[0] == "prices-of")
        return CenyTowarow(a[1]);
    if (a.size() >= 3 && a.size() <= 5 && a[0] == "phases") {
        long probka = a.size() >= 4 ? std::atol(a[3].c_str()) : 10000;
        if (probka >= 0)
            return Fazy(a[1], a[2], probka, a.size() == 5 ? a[4] : "");
    }
    if (a.size() == 3 && a[0] == "copy")
        return Kopia(a[1], a[2]);
    if (a.size() == 1 && a[0] == "hold") {
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    std::fputs(kUzycie, stderr);
    return 2;
}
