//===- NoweTowary.cpp - The new-goods dialog's call-back ------------------===//
//
// ufun2 keeps the warehouse name beside the warehouse number up to date. The
// name is cut to the 16 characters of nazwaMagNowych, so the fields after it
// are never written, and it is compared cut, so the same warehouse again
// asks for no refresh.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "SzablonyDialogow.h"
#include "config/KonfiguracjaCennikow.h"
#include "host/BuforRekordu.h"
#include "host/TablicaFunkcjiHosta.h"
#include "import/CImpVelmoranCen.h"
#include "sdk/dialogs.h"
#include "sdk/host_records.h"
#include "sdk/mazovia.h"
#include "shell/Komunikaty.h"

namespace {
namespace dlg = sdk::dialog;
using namespace velmoran::kontrolka;

constexpr auto kBladDysku = sdk::mazovia("Błąd operacji dyskowej w ufun2!");
constexpr const char kBrakNazwy[] = "Brak nazwy";
constexpr std::size_t kPoleNazwy = sizeof(KonfiguracjaCennikow::nazwaMagNowych);  // 16 and the NUL
constexpr int kZwolnieniePola = 255;
static_assert(sizeof kBrakNazwy <= kPoleNazwy);

// Length of a text of at most n bytes that may lack its NUL.
std::size_t DlugoscDo(const char* t, std::size_t n) {
    std::size_t i = 0;
    while (i < n && t[i])
        ++i;
    return i;
}
}  // namespace

int CImpVelmoranCen::ufun2(int, int rodzaj) {
    rodzaj = static_cast<std::int16_t>(rodzaj);
    if (rodzaj != dlg::kEventChanged && rodzaj != dlg::kEventRefresh)
        return 0;
    char* pole = static_cast<char*>(dialog_field_data(kNazwaMagazynu));
    if (!pole)
        return dlg::kHandled;
    void* bufor = table_buffer(sdk::kTableWarehouses);
    if (!bufor) {
        PokazKomunikat(kBladDysku);
        return 1;
    }
    table_buffer_clear(bufor, kZwolnieniePola);
    void* numer = dialog_field_data(kNumerMagazynu);
    if (!numer)
        return dlg::kHandled;
    load_warehouse(Pole<std::int16_t>(numer, 0));

    // The name lies within the buffer's record, whatever the host wrote.
    char nazwa[kPoleNazwy] = {};
    const std::uint8_t* rekord = DaneRekordu(bufor);
    const int dlugoscRekordu = DlugoscRekordu(bufor);
    std::size_t n = 0;
    if (rekord && dlugoscRekordu > sdk::warehouse_record::kName) {
        const auto* tekst = reinterpret_cast<const char*>(rekord + sdk::warehouse_record::kName);
        n = DlugoscDo(tekst, std::min<std::size_t>(kPoleNazwy - 1, dlugoscRekordu - sdk::warehouse_record::kName));
        std::memcpy(nazwa, tekst, n);
    }
    if (n == 0)
        std::memcpy(nazwa, kBrakNazwy, sizeof kBrakNazwy);
    const std::size_t dlugosc = std::strlen(nazwa);
    if (DlugoscDo(pole, kPoleNazwy) != dlugosc || std::memcmp(pole, nazwa, dlugosc) != 0) {
        std::memcpy(pole, nazwa, kPoleNazwy);  // the name and zeros to the field's end
        dialog_refresh(dlg::kRefreshA, dlg::kRefreshB, dlg::kRefreshC);
    }
    return dlg::kHandled;
}
