//===- shop_lock.cpp - One host per shop ----------------------------------===//
//
// The shop's lock file. A second host finds it opened without sharing and
// waits, polling, for a bounded time.
//
//===----------------------------------------------------------------------===//
#include "hostsim/glavro/shop_lock.h"

#include <windows.h>

#include <cstdio>

#include "hostsim/glavro/exit_status.h"
#include "hostsim/glavro/system.h"
#include "hostsim/storage/fileio.h"

namespace glavro {

// Returns only with the lock held; the other ways out go through Fail, so a constructed object
// owns an open handle.
ShopLock::ShopLock(const std::string& data_dir, int wait_seconds) : handle_(INVALID_HANDLE_VALUE) {
    std::wstring path = (FsPath(data_dir) / kLockFile).wstring();
    // Worked out once in 64-bit milliseconds, so the polls share one limit: 3 seconds give a
    // deadline 3000 ms from now.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait_seconds) * 1000;
    bool said = false;
    for (;;) {
        // Share mode 0 is the lock itself: while this handle is open, another such open fails.
        // OPEN_ALWAYS accepts a file left by an earlier run, because its mere existence locks
        // nothing.
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            return;
        }
        DWORD error = GetLastError();
        // Waiting helps only against another holder; an error such as access denied ends the wait
        // at once.
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)
            Fail("cannot open the lock file " + Utf8Of(path) + ": " + SystemMessage(error));
        // Tested after a failed open, so a wait of 0 seconds still makes one attempt.
        if (GetTickCount64() >= deadline)
            Fail("the shop " + data_dir + " is in use by another host (it holds " + kLockFile + "); waited " +
                     std::to_string(wait_seconds) + " s, nothing was done",
                 kExitShopBusy);
        if (!said) {
            std::fprintf(stderr, "glavro: the shop is in use by another host; waiting up to %d s\n", wait_seconds);
            std::fflush(stderr);
            said = true;
        }
        Sleep(50);
    }
}

ShopLock::~ShopLock() {
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace glavro
