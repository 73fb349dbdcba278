/*
 * Asks the processor which instruction sets it has and keeps one process-wide override in an
 * atomic integer. ActiveSimdTarget reads that override first and otherwise returns a choice worked
 * out once and cached.
 */
#include "image/simd_target.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace korvane {

namespace {

// -1: not forced.
std::atomic<int> forced{-1};

bool Supports(SimdTarget target) {
  switch (target) {
    case SimdTarget::Portable:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    case SimdTarget::Sse2:
      return __builtin_cpu_supports("sse2");
    case SimdTarget::Sse41:
      return __builtin_cpu_supports("sse4.1");
    case SimdTarget::Avx2:
      return __builtin_cpu_supports("avx2");
#else
    default:
      return false;
#endif
  }
  return false;
}

}  // namespace

std::vector<SimdTarget> SupportedSimdTargets() {
  std::vector<SimdTarget> out;
  // The order matters: ActiveSimdTarget takes the last entry as the best. Portable passes on every
  // processor, so the list is never empty.
  for (SimdTarget t : {SimdTarget::Portable, SimdTarget::Sse2, SimdTarget::Sse41, SimdTarget::Avx2})
    if (Supports(t)) out.push_back(t);
  return out;
}

SimdTarget ActiveSimdTarget() {
  // Relaxed order is enough, as the integer publishes no other data. Enumerators count from 0, so
  // -1 cannot be mistaken for a target.
  const int f = forced.load(std::memory_order_relaxed);
  if (f >= 0) return static_cast<SimdTarget>(f);
  static const SimdTarget best = SupportedSimdTargets().back();
  return best;
}

void ForceSimdTarget(std::optional<SimdTarget> target) {
  // Checked before the store, so a throw leaves the earlier choice in force.
  if (target && !Supports(*target))
    throw std::invalid_argument(std::string("This processor cannot run ") +
                                SimdTargetName(*target));
  forced.store(target ? static_cast<int>(*target) : -1, std::memory_order_relaxed);
}

const char* SimdTargetName(SimdTarget target) {
  switch (target) {
    case SimdTarget::Portable:
      return "portable";
    case SimdTarget::Sse2:
      return "sse2";
    case SimdTarget::Sse41:
      return "sse4.1";
    case SimdTarget::Avx2:
      return "avx2";
  }
  return "?";
}

}  // namespace korvane
