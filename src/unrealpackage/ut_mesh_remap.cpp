/*
 * Reorders the vertices of stored animation frames through an index table, building a new position
 * list and leaving the input untouched. The checks run from cheap to derived, and the first that
 * fails returns with only Note set; the copy loop has no bounds checks and relies on all of them
 * having passed.
 */
#include "unrealpackage/ut_mesh_remap.h"

#include <algorithm>

namespace korvane {

namespace {

std::string N(int64_t n) {
  return std::to_string(n);
}

std::string NotApplied(const std::string& why) {
  return "The vertex remap is not applied: " + why + ".";
}

}  // namespace

UTVertexRemap ApplyVertexRemap(std::span<const UTMeshVector> vertices,
                               std::span<const int32_t> remap, int32_t frameVertexCount,
                               int32_t frameCount, int32_t previousFrameVertexCount) {
  UTVertexRemap result;
  if (remap.empty()) return result;
  const int64_t entries = static_cast<int64_t>(remap.size());
  const int64_t previous = previousFrameVertexCount;
  // A frame count of zero or less is treated as one frame.
  const int64_t frames = std::max<int64_t>(frameCount, 1);
  const int64_t held = static_cast<int64_t>(vertices.size());
  if (entries != frameVertexCount) {
    result.Note = NotApplied("it has " + N(entries) + " entries for " + N(frameVertexCount) +
                             " vertices per frame");
    return result;
  }
  if (previous <= 0) {
    result.Note = NotApplied("the previous frame vertex count is " + N(previous));
    return result;
  }
  // The early return for an empty remap makes both iterators valid to dereference.
  const auto [lowest, highest] = std::minmax_element(remap.begin(), remap.end());
  if (*lowest < 0) {
    result.Note = NotApplied("it names vertex " + N(*lowest));
    return result;
  }
  if (*highest >= previous) {
    result.Note = NotApplied("it names vertex " + N(*highest) + ", but the previous frames held " +
                             N(previous) + " vertices");
    return result;
  }
  if (frames * previous > held) {
    result.Note = NotApplied(N(frames) + " frames of " + N(previous) + " vertices need " +
                             N(frames * previous) + ", but the mesh holds " + N(held));
    return result;
  }
  // Entries are words and frames fit the data, so this stays within a small multiple of what
  // was read; a remap that would blow the data up is not a reordering.
  if (frames * entries > 2 * held) {
    result.Note =
        NotApplied("it would make " + N(frames * entries) + " positions out of " + N(held));
    return result;
  }
  result.Positions.reserve(static_cast<size_t>(frames * entries));
  // Frames are spaced by the old vertex count, not by the number of entries: with 100 old
  // vertices, entry 7 in frame 2 reads vertices[207].
  for (int64_t f = 0; f < frames; ++f)
    for (int32_t old : remap)
      result.Positions.push_back(vertices[static_cast<size_t>(f * previous + old)]);
  result.Applied = true;
  return result;
}

}  // namespace korvane
