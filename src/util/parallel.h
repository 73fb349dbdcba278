// Runs independent jobs on the machine's cores. Each job writes only its own result slot,
// so the outcome never depends on which thread ran what.
#pragma once

#include <cstddef>
#include <functional>

namespace korvane {

// Calls job(i) for every i in 0..count-1, on up to the hardware's thread count (never more
// threads than jobs; count 1 or a single core runs on the calling thread). The first
// exception a job throws is rethrown here after every thread has stopped; jobs not yet
// started are then skipped.
void ParallelFor(size_t count, const std::function<void(size_t)>& job);

}  // namespace korvane
