//===- main.cpp - The test program ----------------------------------------===//
//
// Runs the tests of this program.
//
//===----------------------------------------------------------------------===//
#include <windows.h>

#include <cstdio>

#include "common/plugin_binding.h"
#include "host/TablicaFunkcjiHosta.h"
#include "unit/host_fixture.h"

namespace testhost {
namespace {
HMODULE g_host = nullptr;
// Points into the loaded module, so it is stale from the moment UseHost frees that module until
// Load fetches the new table.
const GlavroControlApi* g_api = nullptr;

void Load(const std::string& path) {
    g_host = LoadLibraryA(path.c_str());
    if (!g_host) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        std::exit(2);
    }
    auto fn = reinterpret_cast<GlavroControlFn>(reinterpret_cast<void*>(GetProcAddress(g_host, "GlavroControl")));
    if (!fn) {
        std::fprintf(stderr, "%s has no GlavroControl\n", path.c_str());
        std::exit(2);
    }
    g_api = fn();
    g_api->set("quiet", "1");
}
}  // namespace

const GlavroControlApi& Api() { return *g_api; }

std::string VariantPath(const std::string& name) {
    return (testpaths::BinDir() / "variants" / name / "GLAVRO.dll").string();
}

void BindPlugin() { RebindPlugin(); }

// An empty path means the standard GLAVRO.dll. The binding comes last, because addresses taken
// from the previous module are no longer valid.
void UseHost(const std::string& path) {
    if (g_host)
        FreeLibrary(g_host);
    g_host = nullptr;
    Load(path.empty() ? (testpaths::BinDir() / "GLAVRO.dll").string() : path);
    BindPlugin();
}

}  // namespace testhost

void HostTest::SetUp() {
    data_dir = testpaths::FreshDir("unit");
    const char* r = testhost::Api().start(data_dir.string().c_str());
    ASSERT_EQ(r, nullptr) << r;
    testhost::Api().set("quiet", "1");
    testhost::Api().clear_failures();
    testhost::Api().clear_transcript();
    // Counted after start, so that blocks the host allocates while starting are not taken for the
    // test's own.
    blocks_before = testhost::Api().live_blocks();
}

// A derived fixture must free its host memory before calling this. After a variant the standard
// host is loaded again for the next test, and the baseline is retaken because a block count
// belongs to one module.
void HostTest::TearDown() {
    if (on_variant) {
        testhost::UseHost("");
        on_variant = false;
        ASSERT_EQ(testhost::Api().start(data_dir.string().c_str()), nullptr);
        blocks_before = testhost::Api().live_blocks();
    }
    testhost::Api().clear_failures();
    EXPECT_EQ(testhost::Api().live_blocks(), blocks_before) << "the test left host memory behind";
    EXPECT_EQ(testhost::Api().heap_faults(), 0) << "the host's allocator saw a fault";
}

void HostTest::Set(const std::string& name, const std::string& value) {
    const char* r = testhost::Api().set(name.c_str(), value.c_str());
    ASSERT_EQ(r, nullptr) << r;
}

void HostTest::UseVariant(const std::string& name) {
    testhost::UseHost(testhost::VariantPath(name));
    // Set before start, so that TearDown restores the standard host even when the start fails.
    on_variant = true;
    const char* r = testhost::Api().start(data_dir.string().c_str());
    ASSERT_EQ(r, nullptr) << r;
    testhost::Api().set("quiet", "1");
    blocks_before = testhost::Api().live_blocks();
}

// The failure lasts no longer than TearDown, which clears it. A failed ASSERT leaves only this
// function; the calling test runs on.
void HostTest::Fail(const std::string& failure) {
    const char* r = testhost::Api().fail(failure.c_str());
    ASSERT_EQ(r, nullptr) << r;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // SetUp goes through Api(), which dereferences g_api, so a host must be loaded before the
    // first test.
    testhost::UseHost("");
    return RUN_ALL_TESTS();
}
