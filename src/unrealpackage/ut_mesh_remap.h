// The vertex remap of a LodMesh. A mesh whose vertices were reordered for level of detail
// after its animation was imported keeps its frames in the old order: previousFrameVertexCount
// vertices per frame, and remap[i] names the old vertex that current vertex i was. The game
// reads frame f's vertex i at vertices[f * previousFrameVertexCount + remap[i]].
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "unrealpackage/ut_mesh_data.h"

namespace korvane {

struct UTVertexRemap {
  bool Applied = false;
  // Applied: max(frameCount, 1) frames of frameVertexCount positions in the current order.
  std::vector<UTMeshVector> Positions;
  // Not applied although the mesh carries a remap: why, as a sentence. Empty otherwise.
  std::string Note;
};

// Applies the remap only when it fits: one entry per current frame vertex, every entry inside
// the old frames, and enough vertices for all frames in the old count. A remap that does not
// fit is left unapplied (the frames read as stored) with a note; no remap gives neither.
UTVertexRemap ApplyVertexRemap(std::span<const UTMeshVector> vertices,
                               std::span<const int32_t> remap, int32_t frameVertexCount,
                               int32_t frameCount, int32_t previousFrameVertexCount);

}  // namespace korvane
