/*
 * Checks how mesh vertices are decoded from a packed 32-bit value and from four 16-bit words, and
 * how the form is chosen for a mesh. The tests walk tables of inputs with worked results and share
 * no state. The choice rests on the game or, failing that, on the bytes available per vertex.
 */
#include "unrealpackage/ut_mesh_data.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// X takes the low 11 bits and Y the next 11, both in steps of 1/8; Z takes the top 10 in steps of
// 1/4. A result above 128 has 256 subtracted: 0x7FF is 2047 / 8 = 255.875, which becomes -0.125.
TEST(MeshVertex, PackedForm) {
  struct Case {
    uint32_t value;
    UTMeshVector want;
  } cases[] = {
      {0, {0, 0, 0}},
      {0x400, {128, 0, 0}},        // exactly 128 stays positive
      {0x401, {-127.875f, 0, 0}},  // above 128 wraps
      {0x7FF, {-0.125f, 0, 0}},
      {0x001, {0.125f, 0, 0}},
      {0x400u << 11, {0, 128, 0}},
      {0x401u << 11, {0, -127.875f, 0}},
      {0x3FFu << 22, {0, 0, -0.25f}},
      {0x200u << 22, {0, 0, 128}},
      {0x201u << 22, {0, 0, -127.75f}},
      {0x001u << 22, {0, 0, 0.25f}},
      {0x008u | (0x010u << 11) | (0x004u << 22), {1, 2, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodePackedVertex(c.value), c.want) << std::hex << c.value;
}

// The first three words are divided by 256 with the same wrap: 0x8001 gives 128.00390625 - 256 =
// -127.99609375.
TEST(MeshVertex, WideForm) {
  struct Case {
    uint16_t a, b, c, d;
    UTMeshVector want;
  } cases[] = {
      {0, 0, 0, 0xFFFF, {0, 0, 0}},  // the fourth word is ignored
      {0x8000, 0x0100, 0x0080, 0, {128, 1, 0.5f}},
      {0x8001, 0xFF00, 0xFFFF, 0, {-127.99609375f, -1, -0.00390625f}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeWideVertex(c.a, c.b, c.c, c.d), c.want);
}

// Outside kWideVertexGame the wide form needs (end - position) / count to be exactly 8 in integer
// division, so 850 / 100 passes and 900 / 100 does not. The game goes first, which is why it gives
// Wide8 even with zero vertices.
TEST(MeshVertex, FormDecision) {
  struct Case {
    const char* what;
    uint8_t game;
    int64_t count, end, position;
    UTVertexForm want;
  } cases[] = {
      {"800 bytes for 100 vertices", 0, 100, 1000, 200, UTVertexForm::Wide8},
      {"400 bytes for 100 vertices", 0, 100, 600, 200, UTVertexForm::Packed4},
      {"850 bytes truncates to 8", 0, 100, 1050, 200, UTVertexForm::Wide8},
      {"900 bytes is 9 per vertex", 0, 100, 1100, 200, UTVertexForm::Packed4},
      {"no skip offset (old version)", 0, 100, 0, 200, UTVertexForm::Packed4},
      {"negative end", 0, 100, -5, 200, UTVertexForm::Packed4},
      {"zero vertices: no division", 0, 0, 1000, 200, UTVertexForm::Packed4},
      {"Deus Ex always 8 bytes", kWideVertexGame, 100, 0, 200, UTVertexForm::Wide8},
      {"Deus Ex with zero vertices", kWideVertexGame, 0, 0, 0, UTVertexForm::Wide8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseVertexForm(c.game, c.count, c.end, c.position), c.want) << c.what;
}

}  // namespace
}  // namespace korvane
