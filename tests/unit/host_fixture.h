//===- host_fixture.h - In-process tests ------------------------*- C++ -*-===//
//
// In-process tests run the plug-in's code against the real GLAVRO.dll: the
// test program loads the host, runs the raw start-up hook and the eager
// binding itself, and checks the host's allocator after every test.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/paths.h"
#include "hostsim/control/control.h"

namespace testhost {

// The host in use; loaded by the test program's main.
const GlavroControlApi& Api();
// Replaces the loaded host with the GLAVRO.dll at path (a host variant) and
// binds again from scratch; an empty path goes back to the normal host.
void UseHost(const std::string& path);
std::string VariantPath(const std::string& name);  // bin/variants/NAME/GLAVRO.dll
// Resets the plug-in's binding state and runs the hook and the eager pass.
void BindPlugin();

}  // namespace testhost

// A message box as the host's transcript shows it (text in UTF-8).
inline std::string MessageBoxShown(const std::string& text) {
    return "[message box, kind 1] Uwaga\n" + text + "\n[end of message box]";
}

// How often part occurs in text.
inline int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Every test gets a fresh data directory, an empty transcript, no armed
// failures, quiet output; afterwards the host's allocator must hold no block
// of the test and have seen no fault.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Transcript() const { return testhost::Api().transcript(); }
    // What the plug-in showed: the transcript without the host's own notes.
    std::string Shown() const {
        std::string t = Transcript(), out;
        for (std::size_t p = 0; p < t.size();) {
            std::size_t q = t.find('\n', p);
            q = q == std::string::npos ? t.size() : q + 1;
            if (t.compare(p, 7, "[host] ") != 0)
                out += t.substr(p, q - p);
            p = q;
        }
        return out;
    }
    void Set(const std::string& name, const std::string& value);
    void Fail(const std::string& failure);
    // Runs the rest of the test on a host variant (bin/variants/NAME); the
    // normal host comes back after the test.
    void UseVariant(const std::string& name);
    std::filesystem::path data_dir;
    bool on_variant = false;
    int blocks_before = 0;
};
