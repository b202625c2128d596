//===- shop_lock.h - One host per shop --------------------------*- C++ -*-===//
//
// One host per shop: a host holds its data directory for its whole run
// through a lock file opened without sharing. The operating system lets go of
// it when the process ends, however it ends.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

namespace glavro {

/// The lock file's name in the data directory.
inline constexpr char kLockFile[] = "glavro.lock";

class ShopLock {
public:
    /// Holds the shop in data_dir (UTF-8), waiting up to wait_seconds while
    /// another host holds it; then throws the Failure of kExitShopBusy.
    ShopLock(const std::string& data_dir, int wait_seconds);
    ~ShopLock();
    ShopLock(const ShopLock&) = delete;
    ShopLock& operator=(const ShopLock&) = delete;

private:
    void* handle_;
};

}  // namespace glavro
