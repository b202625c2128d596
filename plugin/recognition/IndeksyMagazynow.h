//===- IndeksyMagazynow.h - The indexes of one command ----------*- C++ -*-===//
//
// The goods indexes of one command, kept from file to file: a warehouse's
// index is built when recognition first visits it, from one walk of the
// code table for every selected warehouse, with the filter of its texts,
// and dropped when new goods change its goods file.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <cstdint>

#include "FiltrKodow.h"
#include "IndeksMagazynu.h"
#include "config/KonfiguracjaCennikow.h"

class IndeksyMagazynow {
public:
    IndeksyMagazynow();
    ~IndeksyMagazynow();
    IndeksyMagazynow(const IndeksyMagazynow&) = delete;
    IndeksyMagazynow& operator=(const IndeksyMagazynow&) = delete;

    /// Warehouse w's index, built now unless kept from an earlier file; null
    /// when it could not be built. Its code rows come from one walk for w and
    /// every warehouse selected in wybrane whose rows are not held yet; the
    /// rows of zmienny (the warehouse new goods go to, or -1) are kept after
    /// its build, for its index may have to be built again.
    IndeksMagazynu* Indeks(int magazyn, const std::int16_t (&wybrane)[velmoran::kLiczbaMagazynow], int zmienny);
    /// The filter of warehouse w's index as Indeks last built it; none
    /// (every code may be held) without one.
    const FiltrKodow& Filtr(int magazyn) const;
    /// Drops warehouse w's index: its goods file changed.
    void Uniewaznij(int magazyn);
    /// Returns every index and row to the host.
    void Zwolnij();

private:
    IndeksMagazynu indeksy_[velmoran::kLiczbaMagazynow];
    FiltrKodow filtry_[velmoran::kLiczbaMagazynow];
    KodyMagazynu kody_[velmoran::kLiczbaMagazynow];
    // The warehouse's code rows are in kody_ (the walk found them, maybe none).
    bool zebrane_[velmoran::kLiczbaMagazynow];
    // The builds' sort keys, in one block for them all.
    PamiecSortu sortowanie_;
};
