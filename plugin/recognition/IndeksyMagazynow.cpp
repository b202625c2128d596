//===- IndeksyMagazynow.cpp - The indexes of one command ------------------===//
//
// The goods indexes of one command, kept from file to file.
//
//===----------------------------------------------------------------------===//
#include "IndeksyMagazynow.h"

#include <cstring>

namespace {
bool Wlasciwy(int magazyn) { return magazyn >= 0 && magazyn < velmoran::kLiczbaMagazynow; }
}  // namespace

IndeksyMagazynow::IndeksyMagazynow() {
    std::memset(indeksy_, 0, sizeof indeksy_);
    for (FiltrKodow& f : filtry_)
        f = kBezFiltru;
    std::memset(kody_, 0, sizeof kody_);
    std::memset(zebrane_, 0, sizeof zebrane_);
    sortowanie_ = PamiecSortu{nullptr, 0};
}

IndeksyMagazynow::~IndeksyMagazynow() { Zwolnij(); }

IndeksMagazynu* IndeksyMagazynow::Indeks(int magazyn, const std::int16_t (&wybrane)[velmoran::kLiczbaMagazynow],
                                         int zmienny) {
    if (!Wlasciwy(magazyn))
        return nullptr;
    IndeksMagazynu& indeks = indeksy_[magazyn];
    if (indeks.Wpisy)
        return &indeks;
    if (!zebrane_[magazyn]) {
        bool zbierane[velmoran::kLiczbaMagazynow];
        for (int m = 0; m < velmoran::kLiczbaMagazynow; ++m)
            zbierane[m] = (m == magazyn || wybrane[m] != 0) && !zebrane_[m] && !indeksy_[m].Wpisy;
        // A failed walk holds no rows; the next warehouse walks again.
        if (ZbierzKody(zbierane, kody_) != ZbiorKodow::Zebrane)
            return nullptr;
        for (int m = 0; m < velmoran::kLiczbaMagazynow; ++m)
            zebrane_[m] = zebrane_[m] || zbierane[m];
    }
    if (!ZbudujIndeks(magazyn, kody_[magazyn], indeks, &sortowanie_))
        return nullptr;
    // Without memory for it there is no filter, and every code is walked.
    ZbudujFiltr(filtry_[magazyn], indeks);
    // The index holds its rows now; only one that may be built again needs
    // them apart.
    if (magazyn != zmienny) {
        ZwolnijKody(kody_[magazyn]);
        zebrane_[magazyn] = false;
    }
    return &indeks;
}

const FiltrKodow& IndeksyMagazynow::Filtr(int magazyn) const {
    return Wlasciwy(magazyn) && indeksy_[magazyn].Wpisy ? filtry_[magazyn] : kBezFiltru;
}

void IndeksyMagazynow::Uniewaznij(int magazyn) {
    if (Wlasciwy(magazyn)) {
        ZwolnijIndeks(indeksy_[magazyn]);
        ZwolnijFiltr(filtry_[magazyn]);
    }
}

void IndeksyMagazynow::Zwolnij() {
    for (int m = 0; m < velmoran::kLiczbaMagazynow; ++m) {
        ZwolnijIndeks(indeksy_[m]);
        ZwolnijFiltr(filtry_[m]);
        ZwolnijKody(kody_[m]);
        zebrane_[m] = false;
    }
    ZwolnijPamiecSortu(sortowanie_);
}
