//===- ZmianaCen.cpp - The warehouse price change -------------------------===//
//
// The warehouse price change: the prices of a price file written into the
// goods that recognition found, each change handed to the host; any other
// document type becomes a special price list (CennikSpecjalny.cpp).
//
//===----------------------------------------------------------------------===//
#include <cstring>

#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/host_records.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
constexpr auto kNieZnaleziono = sdk::mazovia("Towaru o indeksie \x02%s\x01 nie udało się znalezć w magazynie nr %d!");
constexpr auto kNiePrzeceniono =
    sdk::mazovia("Towaru o indeksie \x02%s\x01 nie udało się przecenić w magazynie nr %d!");
constexpr int kCzytajTowar = -1;
constexpr int kZapiszTowar = 2;
// The host's code of the goods in the record buffer, terminated within its
// field.
struct KodTowaru {
    char tekst[sdk::k9::kCodeWidth + 1] = {};
    explicit KodTowaru(const std::uint8_t* rekord) {
        if (rekord)
            std::memcpy(tekst, rekord + sdk::k9::kCode, sdk::k9::kCodeWidth);
    }
};
}  // namespace

int CImpVelmoranCen::ZastosujCennik(const char* typ) {
    if (!typ || std::strcmp(typ, velmoran::kTypZmiana) != 0) {
        return StworzCennik();
    }
    // Every item is tried; a price the host did not write keeps the file
    // for the next import, which writes it then.
    bool zapisane = true;
    for (std::int32_t i = 0; i < Dokument.IloscPozycji; ++i)
        if (Dokument.Pozycje[i].NrTowaru != 0)
            zapisane = PrzecenTowar(Dokument.Pozycje[i]) && zapisane;
    return zapisane ? 0 : 1;
}

bool CImpVelmoranCen::PrzecenTowar(const PozycjaDokumentu& pozycja) {
    int* towar = current_goods_number();
    short* magazyn = current_warehouse();
    // Without the host's numbers the goods cannot be named at all.
    if (!towar || !magazyn || !RekK9) {
        PokazKomunikatF(kNieZnaleziono, KodTowaru(RekK9).tekst, pozycja.NrMagazynu);
        return false;
    }
    *towar = pozycja.NrTowaru;
    *magazyn = pozycja.NrMagazynu;
    // Goods the recognition has just found and the host does not give: the
    // price is not written, and the file stays. Goods gone from their
    // warehouse meanwhile are not recognised by the next import, which then
    // archives it.
    if (goods_record(kCzytajTowar, 0) == 0) {
        PokazKomunikatF(kNieZnaleziono, KodTowaru(RekK9).tekst, *magazyn);
        return false;
    }
    // A price the file itself makes unusable is said and passed by: no
    // later import could write it either.
    if (!velmoran::CenaDoPrzyjecia(pozycja.CenaBrutto) || !velmoran::CenaDoPrzyjecia(pozycja.CenaNetto)) {
        PokazKomunikatF(kNiePrzeceniono, KodTowaru(RekK9).tekst, *magazyn);
        return true;
    }
    std::uint8_t przed[sdk::k9::kSize];
    std::memcpy(przed, RekK9, sizeof przed);
    UstawPole<double>(RekK9, sdk::k9::kGross, pozycja.CenaBrutto);
    UstawPole<double>(RekK9, sdk::k9::kNet, pozycja.CenaNetto);
    // Its answer means nothing the host promises.
    register_price_change(RekK9, przed, 0, 1, velmoran::kOpisZmianyCen);
    if (goods_record(kZapiszTowar, 0) == 0) {
        PokazKomunikatF(kNiePrzeceniono, KodTowaru(RekK9).tekst, *magazyn);
        return false;
    }
    return true;
}
