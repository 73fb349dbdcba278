// Which vector instructions the ditherer's inner loop uses, chosen once at run time from what
// the processor offers; every choice gives the same bytes.
#pragma once

#include <optional>
#include <vector>

namespace korvane {

// Portable: plain C++, the reference the others are checked against. Sse2: what every x86-64
// processor has. Sse41 adds a one-instruction minimum; Avx2 measures eight candidates at once.
// (AVX-512 would measure sixteen, but a cell holds about ten candidates, so it would add a
// path to test without taking work away.)
enum class SimdTarget { Portable, Sse2, Sse41, Avx2 };

// Every target this processor can run, the portable one first and the best last.
std::vector<SimdTarget> SupportedSimdTargets();
// The target in use: the forced one, else the best supported.
SimdTarget ActiveSimdTarget();
// Forces a supported target for the whole process (tests and benchmarks compare them); nullopt
// goes back to the best one. Throws std::invalid_argument for one this processor lacks. Not to
// be called while pictures are being reduced.
void ForceSimdTarget(std::optional<SimdTarget> target);
const char* SimdTargetName(SimdTarget target);

}  // namespace korvane
