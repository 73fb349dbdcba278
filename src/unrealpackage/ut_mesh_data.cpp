/*
 * Decodes the two vertex encodings of mesh data into floats and picks the one an array uses.
 */
#include "unrealpackage/ut_mesh_data.h"

namespace korvane {

namespace {

float Wrap(float v) {
  return v > 128.0f ? v - 256.0f : v;
}

}  // namespace

UTMeshVector DecodePackedVertex(uint32_t value) {
  // An X field of 0x7F8 is 2040 / 8 = 255, which wraps to -1.
  return UTMeshVector{Wrap(static_cast<float>(value & 0x7FF) / 8.0f),
                      Wrap(static_cast<float>((value >> 11) & 0x7FF) / 8.0f),
                      Wrap(static_cast<float>((value >> 22) & 0x3FF) / 4.0f)};
}

UTMeshVector DecodeWideVertex(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  (void)d;
  return UTMeshVector{Wrap(a / 256.0f), Wrap(b / 256.0f), Wrap(c / 256.0f)};
}

UTVertexForm ChooseVertexForm(uint8_t game, int64_t count, int64_t endPosition, int64_t position) {
  if (game == kWideVertexGame) return UTVertexForm::Wide8;
  // The count test keeps the division from dividing by zero. 805 bytes for 100 vertices still give
  // 8.
  if (count != 0 && endPosition > 0 && (endPosition - position) / count == kWideVertexBytes)
    return UTVertexForm::Wide8;
  return UTVertexForm::Packed4;
}

}  // namespace korvane
