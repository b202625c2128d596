//===- import_fixture.h - A shop for the directory import -------*- C++ -*-===//
//
// Warehouse 1 of a shop written straight into the host's files, an empty
// code table, and the configuration file naming the input directory ceny of
// the data directory with warehouse 1 selected; the goods index is fresh.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <filesystem>
#include <string>

#include "common/config_file.h"
#include "host/TablicaFunkcjiHosta.h"
#include "unit/index_fixture.h"
#include "unit/table_files.h"

/// The directory import's shop; the goods are the test's.
class ImportShopTest : public GoodsIndexTest {
protected:
    void SetUp() override {
        GoodsIndexTest::SetUp();
        tables::WriteWarehouses(data_dir, {tables::Warehouse(1, "Sklep")});
        tables::WriteCodes(data_dir, {});
        wejscie = data_dir / "ceny";
        archiwum = data_dir / "ceny_arch";
        Konfiguruj(Windows("ceny"));
    }
    /// A path of the data directory as the host names it.
    std::string Windows(const std::string& nazwa) { return std::string(data_directory()) + "\\" + nazwa; }
    /// The configuration file: katalog (its bytes as given, up to 101) and
    /// warehouse 1 selected.
    void Konfiguruj(const std::string& katalog) { testconfig::Zapisz(data_dir, {katalog, {1}}); }
    std::filesystem::path wejscie, archiwum;
};
