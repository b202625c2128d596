//===- index_fixture.h - Tests of the goods index ---------------*- C++ -*-===//
//
// The module's one goods index, fresh for every test: empty with the normal
// reserve at the start, freed at the end, so no test sees another's codes.
//
//===----------------------------------------------------------------------===//
#pragma once
#include "recognition/IndeksMagazynu.h"
#include "unit/host_fixture.h"

/// A host test that starts and ends with an empty goods index.
class GoodsIndexTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ZapasIndeksu = 1000;
        IndeksTowarow = {};
    }
    void TearDown() override {
        ZwolnijIndeks(IndeksTowarow);
        ZapasIndeksu = 1000;
        HostTest::TearDown();
    }
};
