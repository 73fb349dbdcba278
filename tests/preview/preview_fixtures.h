// Builders for the preview tests: packages of version-69 meshes (classic Mesh, LodMesh,
// SkeletalMesh), project trees with textures, and small pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "models/model_description.h"
#include "project/texture_tree.h"
#include "support/package/mesh_builder.h"
#include "support/package/package_builder.h"

namespace korvane::test {

// A package holding the meshes as exports, in order.
inline std::vector<uint8_t> MeshPackageBytes(const std::vector<MeshShape>& meshes) {
  PackageBuilder builder(69);
  for (const MeshShape& mesh : meshes) AddMesh(builder, "Figure", mesh);
  return builder.Build();
}
inline std::vector<uint8_t> MeshPackageBytes(const MeshShape& mesh) {
  return MeshPackageBytes(std::vector<MeshShape>{mesh});
}

// A LodMesh of `faces` faces over 3 * faces wedges (one vertex each) and `frames` frames,
// face i on texture slot slotOf(i).
inline MeshShape StripMesh(int faces, int frames, int slots = 1) {
  MeshShape m;
  m.FrameVertexCount = faces * 3;
  m.FrameCount = frames;
  for (int f = 0; f < frames; ++f)
    for (int v = 0; v < faces * 3; ++v)
      m.Vertices.push_back({static_cast<float>(v % 3 == 1 ? 8 : 0) + f,
                            static_cast<float>(v % 3 == 2 ? 8 : 0), static_cast<float>(v / 3)});
  for (int v = 0; v < faces * 3; ++v)
    m.Wedges.push_back({v, static_cast<uint8_t>(v % 3 == 1 ? 255 : 0),
                        static_cast<uint8_t>(v % 3 == 2 ? 255 : 0)});
  for (int i = 0; i < faces; ++i) m.Faces.push_back({{3 * i, 3 * i + 1, 3 * i + 2}, i % slots});
  for (int s = 0; s < slots; ++s) m.Materials.push_back({0, s});
  return m;
}

inline std::unique_ptr<TObjetoTextura> TextureRecord(const std::string& description,
                                                     const std::string& identifier,
                                                     const std::string& filename) {
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = description;
  t->Identifier = identifier;
  t->Filename = filename;
  return t;
}

// A 2x2 picture of one colour, 24 bits or 8 bits with that colour at index 1 (index 0 black).
inline Bitmap Picture(Rgb color, PixelFormat format = PixelFormat::Bits24) {
  Bitmap b(2, 2, format);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      if (format == PixelFormat::Bits24)
        b.SetPixel(x, y, color);
      else
        b.SetIndex(x, y, 1);
    }
  if (format != PixelFormat::Bits24) b.Colors()[1] = color;
  return b;
}

}  // namespace korvane::test
