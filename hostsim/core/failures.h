//===- failures.h - Fault injection -----------------------------*- C++ -*-===//
//
// Fault injection: the K-th call of a service and the N after it fail; the
// process killed right after the K-th call of a service has answered; the
// time spent inside each service.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <string>

/// What GlavroShouldFail answers: bits of what the entry does with the call.
enum GlavroCallFate { kGlavroCallRuns = 0, kGlavroCallFails = 1, kGlavroCallKills = 2, kGlavroCallTimed = 4 };
/// Counts a call of the service at position; the bits of its fate.
extern "C" int GlavroShouldFail(int position);
/// Notes the start of a timed call (frame: the position, the caller's return
/// address); the service to jump to, or null to run it untimed.
extern "C" void* GlavroTimeEnter(void* const* frame);
/// Adds up the timed call returning to a caller whose stack is now at stack;
/// the caller's return address.
extern "C" void* GlavroTimeLeave(const char* stack);
/// Ends the process the operating system's way (no flush, no atexit).
extern "C" [[noreturn]] void GlavroKillNow();
/// Nonzero while any failure is armed; the entries count calls only then.
extern "C" int GlavroArmed;

namespace glavro {
/// failure is SERVICE[:K[:N]]; answers an empty text or the reason it was refused.
std::string ArmFailure(const std::string& failure);
/// The exit status of a process ended at a kill point.
constexpr unsigned kKillExitStatus = 9;
/// kill is SERVICE[:K]; answers an empty text or the reason it was refused.
std::string ArmKill(const std::string& kill);
/// Forgets every armed failure and kill point and the call counts.
void ClearFailures();
/// Fault points of the host itself, armed and counted like services by name.
enum class HostPoint { kDiskFlush };
/// Counts a call of the point while a failure is armed; true when it fails.
bool PointFails(HostPoint point);
}  // namespace glavro
