/*
 * Reads a model from a pair of binary files: one holds the triangles and the declared vertex
 * count, the other the packed vertex positions of each frame. ReadUnreal3DMesh takes the triangles
 * first, because the vertex count from that file is needed to work out the layout of the animation
 * file, and then unpacks the one frame asked for. ReadUnreal3DInfo goes through the same size
 * checks without building a mesh, so a truncated pair is refused there too.
 */
#include "modelcompiler/unreal3d_reader.h"

#include "platform/byte_reader.h"

namespace korvane {

namespace {

uint16_t LeadingCount(std::span<const uint8_t> bytes, std::string_view name) {
  uint16_t count = 0;
  WithModelFileContext(name, [&] {
    ByteReader r(bytes);
    count = r.ReadWord();
  });
  return count;
}

void CheckDataFile(std::span<const uint8_t> data, std::string_view dataName) {
  WithModelFileContext(dataName, [&] {
    ByteReader r(data);
    const uint16_t triangles = r.ReadWord();
    // The count already read is part of the header, hence the 2 bytes less.
    r.Skip(kUnreal3DHeaderSize - 2);
    // Dividing counts only complete records; a partial one at the end does not help to meet the
    // declared number.
    if (r.Remaining() / kUnreal3DTriangleSize < triangles)
      throw ModelFileError(std::string(dataName) + ": the file declares " +
                           std::to_string(triangles) + " triangles but holds only " +
                           std::to_string(r.Remaining() / kUnreal3DTriangleSize));
  });
}

uint16_t DataVertexCount(std::span<const uint8_t> data, std::string_view dataName) {
  uint16_t count = 0;
  WithModelFileContext(dataName, [&] {
    ByteReader r(data);
    r.ReadWord();
    count = r.ReadWord();
  });
  return count;
}

// Folds the upper half of the range 0 to 256 into negative values: 255.875 becomes -0.125 and 130
// becomes -126, while exactly 128 stays positive.
float Signed(float value) {
  return value > 128 ? value - 256 : value;
}

}  // namespace

// Works out how many vertices each frame really stores. The size of the data decides, and the
// frame size in the header is consulted only when the declared vertices do not fit.
Unreal3DFrameLayout Unreal3DAnimationLayout(std::span<const uint8_t> animation,
                                            uint16_t vertexCount, std::string_view animationName) {
  Unreal3DFrameLayout layout;
  uint16_t frameSize = 0;
  WithModelFileContext(animationName, [&] {
    ByteReader r(animation);
    layout.Frames = r.ReadWord();
    frameSize = r.ReadWord();
  });
  // The two counts read above take 4 bytes. A shorter file must not get this far, as the unsigned
  // subtraction would wrap.
  const uint64_t body = animation.size() - 4;
  const uint64_t full = uint64_t{layout.Frames} * vertexCount * 4;
  const uint64_t shortBy1 = vertexCount > 0 ? uint64_t{layout.Frames} * (vertexCount - 1u) * 4 : 0;
  layout.VerticesPerFrame = vertexCount;
  // Surplus bytes after the last frame are accepted.
  if (body >= full) return layout;
  // Two frames of 10 vertices need 80 bytes, or 72 with one vertex less. Exactly 72 bytes are
  // taken as one short. 76 bytes are too, but only if the header gives a frame size of 36, which
  // is 9 vertices.
  if (vertexCount > 1 && layout.Frames > 0 &&
      (body == shortBy1 || (frameSize == (vertexCount - 1u) * 4 && body >= shortBy1))) {
    layout.VerticesPerFrame = vertexCount - 1u;
    layout.OneVertexShort = true;
    return layout;
  }
  throw ModelFileError(std::string(animationName) + ": the file declares " +
                       std::to_string(layout.Frames) + " frames of " + std::to_string(vertexCount) +
                       " vertices (" + std::to_string(full) + " bytes) but holds only " +
                       std::to_string(body) + " bytes of frames; its data ends early");
}

ModelFileInfo ReadUnreal3DInfo(std::span<const uint8_t> data, std::span<const uint8_t> animation,
                               std::string_view dataName, std::string_view animationName) {
  uint16_t triangles = LeadingCount(data, dataName);
  CheckDataFile(data, dataName);
  const uint16_t frames = static_cast<uint16_t>(
      Unreal3DAnimationLayout(animation, DataVertexCount(data, dataName), animationName).Frames);
  ModelFileInfo info;
  info.Summary = {"Unreal3D model", "Triangles = " + std::to_string(triangles),
                  "Frames    = " + std::to_string(frames)};
  // An animation file that declares no frames gives -1.
  info.Maximum = static_cast<int>(frames) - 1;
  return info;
}

// The low 11 bits and the next 11 count in eighths, the top 10 in quarters. The second field
// becomes -X and the first -Y: a packed value of 8 is 1 in the first field and gives Y = -1.
TVertex UnpackUnreal3DVertex(uint32_t packed) {
  float a = Signed(static_cast<float>(packed & 0x7FF) / 8);
  float b = Signed(static_cast<float>((packed >> 11) & 0x7FF) / 8);
  float c = Signed(static_cast<float>((packed >> 22) & 0x3FF) / 4);
  return TVertex{-b, -a, c};
}

std::string Unreal3DMaterialName(uint8_t type, uint8_t textureNumber) {
  std::string name = "SKIN" + std::to_string(textureNumber);
  // Only the low four bits choose the suffix, so type 0x13 on texture 2 gives "SKIN2.TRAN".
  switch (type & 0xF) {
    case kUnreal3DWeaponType:
      return name + ".WEAP";
    case 1:
      return name + ".TWOS";
    case 3:
      return name + ".TRAN";
    case 2:
      return name + ".MASK";
    default:
      return name;
  }
}

void ReadUnreal3DMesh(std::span<const uint8_t> data, std::span<const uint8_t> animation,
                      uint32_t frame, TObjeto3D& mesh, std::string_view dataName,
                      std::string_view animationName, std::string* warning) {
  mesh.Clear();
  uint16_t vertexCount = 0;
  WithModelFileContext(dataName, [&] {
    ByteReader r(data);
    uint16_t triangleCount = r.ReadWord();
    vertexCount = r.ReadWord();
    r.Skip(kUnreal3DHeaderSize - 4);
    if (r.Remaining() / kUnreal3DTriangleSize < triangleCount)
      throw ModelFileError(std::string(dataName) + ": the file declares " +
                           std::to_string(triangleCount) + " triangles but holds only " +
                           std::to_string(r.Remaining() / kUnreal3DTriangleSize));
    for (uint16_t t = 0; t < triangleCount; ++t) {
      TTriangle triangle;
      // A pass reads a whole record of 16 bytes, including the ones it does not use, so that the
      // next pass starts at the next record.
      for (auto& v : triangle.Vertex) v = r.ReadWord();
      uint8_t type = r.ReadByte();
      r.ReadByte();  // colour
      uint8_t uv[6];
      r.ReadBuffer(uv, sizeof uv);
      uint8_t texture = r.ReadByte();
      r.ReadByte();  // flags
      // Done before weapon triangles are skipped, so their material is still entered in the list
      // although the triangle is not.
      triangle.Material = FindOrAddMaterial(mesh, Unreal3DMaterialName(type, texture), dataName);
      if ((type & 0xF) == kUnreal3DWeaponType) continue;
      for (int c = 0; c < 3; ++c) {
        // Bytes 0 to 255 map to 0 to 1 with V turned over: a stored V of 0 becomes 1 and 255
        // becomes 0.
        TTexCoord coord{static_cast<float>(uv[2 * c]) / 255,
                        1 - static_cast<float>(uv[2 * c + 1]) / 255};
        triangle.TexCoord[c] = static_cast<uint16_t>(mesh.AddTexCoord(coord));
      }
      mesh.AddTriangle(triangle);
    }
  });
  const Unreal3DFrameLayout layout = Unreal3DAnimationLayout(animation, vertexCount, animationName);
  if (frame >= layout.Frames)
    throw ModelFileError(std::string(animationName) + ": frame " + std::to_string(frame) +
                         " does not exist (the file holds " + std::to_string(layout.Frames) +
                         " frames)");
  WithModelFileContext(animationName, [&] {
    ByteReader r(animation);
    r.Skip(4);
    // The step between frames follows the vertices stored, not those declared. With 9 of 10
    // stored, frame 1 starts 36 bytes after frame 0; a step of 40 would shift every later frame.
    const uint64_t frameBytes = uint64_t{layout.VerticesPerFrame} * 4;
    r.Skip(static_cast<size_t>(frame * frameBytes));
    // Asks for the whole frame at once, before any vertex is unpacked.
    r.Require(static_cast<size_t>(frameBytes));
    TFrame vertices;
    vertices.reserve(vertexCount);
    for (uint32_t v = 0; v < layout.VerticesPerFrame; ++v)
      vertices.push_back(UnpackUnreal3DVertex(r.ReadUInt32()));
    // The vertex the file lacks lies at the origin.
    vertices.resize(vertexCount, TVertex{});
    mesh.AddFrame(std::move(vertices));
  });
  // The caller's text is written only in this case and otherwise left as it was.
  if (layout.OneVertexShort && warning)
    *warning = std::string(animationName) + ": its frames hold " +
               std::to_string(layout.VerticesPerFrame) + " vertices, one fewer than the " +
               std::to_string(vertexCount) + " of " + std::string(dataName) +
               "; the last vertex is taken at the origin.";
  CheckMeshIndices(mesh, dataName);
}

}  // namespace korvane
