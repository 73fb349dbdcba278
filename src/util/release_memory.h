// Memory freed by worker threads stays in each thread's own heap arena, where threads made
// later may not find it; a long job of large pictures hands it back between its steps, so it
// holds what one step needs rather than one step's worth per arena.
#pragma once

namespace korvane {

// Returns the free pages of every heap arena to the system (a no-op where the C library
// keeps no such arenas).
void ReleaseFreedMemory();

}  // namespace korvane
