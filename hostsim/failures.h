//===- failures.h - Fault injection -----------------------------*- C++ -*-===//
//
// Fault injection: the K-th call of a service and the N after it fail.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

/// Counts a call of the service at position; 1 when it is to fail.
extern "C" int GlavroShouldFail(int position);
/// Nonzero while any failure is armed; the entries count calls only then.
extern "C" int GlavroArmed;

namespace glavro {
/// failure is SERVICE[:K[:N]]; answers an empty text or the reason it was refused.
std::string ArmFailure(const std::string& failure);
/// Forgets every armed failure and the call counts.
void ClearFailures();
/// Fault points of the host itself, armed and counted like services by name.
enum class HostPoint { kDiskFlush };
/// Counts a call of the point while a failure is armed; true when it fails.
bool PointFails(HostPoint point);
}  // namespace glavro
