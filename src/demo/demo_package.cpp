/*
 * Serialises a demo figure as a LodMesh object and wraps it in an Unreal package with that mesh as
 * its export. BuildDemoMeshPackage registers names first, then the imports that use them, and
 * passes the name indices to DemoLodMeshData, which writes the object's fields in the fixed order
 * of the format. Skip offsets are written relative to the object's data, and their positions are
 * handed to the package writer, which knows where the data will lie in the file.
 */
#include "demo/demo_package.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/package_writer.h"

namespace korvane {

namespace {

constexpr uint32_t kNameFlags = 0x00070010;
constexpr uint32_t kMeshFlags = 0x00070004;  // public, loaded for client, server and editor

// Starts inside out, with Min at the largest float and Max at the lowest, so the first Add sets
// both corners. Bounds that never receive a point keep these extreme values.
struct Bounds {
  UTMeshVector Min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
  UTMeshVector Max{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                   std::numeric_limits<float>::lowest()};
  void Add(const UTMeshVector& v) {
    Min = {std::min(Min.X, v.X), std::min(Min.Y, v.Y), std::min(Min.Z, v.Z)};
    Max = {std::max(Max.X, v.X), std::max(Max.Y, v.Y), std::max(Max.Z, v.Z)};
  }
};

void WriteVector(ByteWriter& out, const UTMeshVector& v) {
  out.WriteFloat(v.X);
  out.WriteFloat(v.Y);
  out.WriteFloat(v.Z);
}

void WriteBox(ByteWriter& out, const Bounds& b) {
  WriteVector(out, b.Min);
  WriteVector(out, b.Max);
  out.WriteByte(1);
}

// The sphere around the box, W its radius (version 62 on).
void WriteSphere(ByteWriter& out, const Bounds& b) {
  // The radius is half the box's diagonal, so the sphere holds every point of the box but may be
  // larger than the tightest one. Half sizes of 3, 4 and 0 give a radius of 5.
  const float cx = (b.Min.X + b.Max.X) / 2, cy = (b.Min.Y + b.Max.Y) / 2,
              cz = (b.Min.Z + b.Max.Z) / 2;
  const float dx = b.Max.X - cx, dy = b.Max.Y - cy, dz = b.Max.Z - cz;
  out.WriteFloat(cx);
  out.WriteFloat(cy);
  out.WriteFloat(cz);
  out.WriteFloat(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Narrows with a check: a plain cast would turn 65536 into 0 and silently point at the wrong
// element.
uint16_t Word(int32_t v, const char* what) {
  if (v < 0 || v > 0xFFFF)
    throw std::logic_error(std::string("Demo mesh: ") + what + " beyond 16 bits");
  return static_cast<uint16_t>(v);
}

// A skip offset: the data position of what follows, made absolute when the package is laid out.
void PatchSkip(ByteWriter& out, size_t field, std::vector<size_t>& offsetFields) {
  // Call this right after the last byte of the block, as the current size becomes the target. An
  // empty block with its field at position 100 has 4 bytes of offset and 1 byte of count, so the
  // field receives 105.
  out.PatchUInt32(field, static_cast<uint32_t>(out.Size()));
  offsetFields.push_back(field);
}

}  // namespace

std::vector<uint8_t> DemoLodMeshData(const DemoFigure& figure, int32_t noneName,
                                     const std::vector<int32_t>& sequenceNames,
                                     const std::vector<int32_t>& groupNames,
                                     std::vector<size_t>& offsetFields) {
  if (sequenceNames.size() != figure.Sequences.size() ||
      groupNames.size() != figure.Sequences.size())
    throw std::logic_error("Demo mesh: one name and one group per sequence");
  // Bounds come from the decoded vertices, not from the positions before packing, so they match
  // what the file stores after rounding.
  std::vector<Bounds> frameBounds(static_cast<size_t>(figure.FrameCount));
  Bounds all;
  for (int32_t f = 0; f < figure.FrameCount; ++f)
    for (int32_t v = 0; v < figure.FrameVertexCount; ++v) {
      const UTMeshVector p = figure.Vertex(f, v);
      frameBounds[static_cast<size_t>(f)].Add(p);
      all.Add(p);
    }

  ByteWriter out;
  WriteCompactIndex(out, noneName);  // no tagged properties
  WriteBox(out, all);
  WriteSphere(out, all);

  // Mesh part.
  size_t skip = out.Size();
  // Holds the place of the skip offset. The variable skip is reused for each block, so PatchSkip
  // must run before the next block starts.
  out.WriteInt32(0);
  // All frames lie in one array, frame after frame. The vertex and frame counts written further
  // down must multiply to this number: 182 * 30 = 5460 for the built-in figure.
  WriteCompactIndex(out, static_cast<int32_t>(figure.PackedVertices.size()));
  for (uint32_t v : figure.PackedVertices) out.WriteUInt32(v);
  PatchSkip(out, skip, offsetFields);

  skip = out.Size();
  out.WriteInt32(0);
  WriteCompactIndex(out, 0);  // a LodMesh keeps its triangles as faces
  PatchSkip(out, skip, offsetFields);

  WriteCompactIndex(out, static_cast<int32_t>(figure.Sequences.size()));
  for (size_t i = 0; i < figure.Sequences.size(); ++i) {
    const DemoSequence& s = figure.Sequences[i];
    WriteCompactIndex(out, sequenceNames[i]);
    WriteCompactIndex(out, groupNames[i]);
    out.WriteInt32(s.FirstFrame);
    out.WriteInt32(s.FrameCount);
    WriteCompactIndex(out, 0);  // notifies
    out.WriteFloat(s.Rate);
  }

  skip = out.Size();
  out.WriteInt32(0);
  WriteCompactIndex(out, 0);  // connections
  PatchSkip(out, skip, offsetFields);
  // The layout holds the bounds of the whole mesh twice, at the front and here, and both copies
  // come from the same values.
  WriteBox(out, all);
  WriteSphere(out, all);

  skip = out.Size();
  out.WriteInt32(0);
  WriteCompactIndex(out, 0);  // vertex links
  PatchSkip(out, skip, offsetFields);

  // One empty object reference per material. The count must cover each TextureIndex written below,
  // since those numbers select a slot in this list.
  WriteCompactIndex(out, static_cast<int32_t>(figure.Materials.size()));
  for (size_t i = 0; i < figure.Materials.size(); ++i)
    WriteCompactIndex(out, 0);  // slots skinned later

  WriteCompactIndex(out, figure.FrameCount);
  for (const Bounds& b : frameBounds) WriteBox(out, b);
  WriteCompactIndex(out, figure.FrameCount);
  for (const Bounds& b : frameBounds) WriteSphere(out, b);

  out.WriteInt32(figure.FrameVertexCount);
  out.WriteInt32(figure.FrameCount);
  out.WriteInt32(0);                              // and flags
  out.WriteInt32(0);                              // or flags
  WriteVector(out, {1, 1, 1});                    // scale
  WriteVector(out, {0, 0, 0});                    // origin
  for (int i = 0; i < 3; ++i) out.WriteInt32(0);  // rotation origin
  out.WriteInt32(0);                              // current polygon
  out.WriteInt32(0);                              // current vertex
  WriteCompactIndex(out, static_cast<int32_t>(figure.Materials.size()));
  for (size_t i = 0; i < figure.Materials.size(); ++i) out.WriteFloat(1.0f);

  // LodMesh part.
  WriteCompactIndex(out, 0);  // point collapse
  WriteCompactIndex(out, 0);  // face levels
  // Each face takes four words: three wedge indices and a material index. Faces refer to wedges,
  // and wedges to vertices, so a vertex can carry different texture coordinates on different
  // sides.
  WriteCompactIndex(out, static_cast<int32_t>(figure.Faces.size()));
  for (const UTMeshFace& f : figure.Faces) {
    for (int32_t w : f.WedgeIndex) out.WriteWord(Word(w, "wedge index"));
    out.WriteWord(Word(f.MaterialIndex, "material index"));
  }
  WriteCompactIndex(out, 0);  // wedge collapse
  WriteCompactIndex(out, static_cast<int32_t>(figure.Wedges.size()));
  for (const UTMeshWedge& w : figure.Wedges) {
    out.WriteWord(Word(w.VertexIndex, "vertex index"));
    out.WriteByte(w.U);
    out.WriteByte(w.V);
  }
  WriteCompactIndex(out, static_cast<int32_t>(figure.Materials.size()));
  for (const UTMeshMaterial& m : figure.Materials) {
    out.WriteInt32(m.Flags);
    out.WriteInt32(m.TextureIndex);
  }
  WriteCompactIndex(out, 0);                // special faces
  out.WriteInt32(figure.FrameVertexCount);  // vertex total
  out.WriteInt32(0);                        // special vertices
  out.WriteFloat(1.0f);                     // scale value
  out.WriteFloat(0.0f);                     // LodHysteresis
  out.WriteFloat(1.0f);                     // LodStrength
  // The collapse tables above are empty, so there is no reduced level to fall back to; the minimum
  // therefore equals the full vertex count.
  out.WriteInt32(figure.FrameVertexCount);  // LodMinVerts: never collapse
  out.WriteFloat(0.0f);                     // LodMorph
  out.WriteFloat(0.0f);                     // LodZDisplace
  WriteCompactIndex(out, 0);                // vertex remap
  out.WriteInt32(figure.FrameVertexCount);  // previous frame vertex count
  return out.Take();
}

std::vector<uint8_t> BuildDemoMeshPackage(const DemoFigure& figure) {
  PackageWriter package;
  const int32_t none = package.AddName("None", kNameFlags);
  const int32_t core = package.AddName("Core", kNameFlags);
  const int32_t engine = package.AddName("Engine", kNameFlags);
  const int32_t packageClass = package.AddName("Package", kNameFlags);
  const int32_t classClass = package.AddName("Class", kNameFlags);
  const int32_t lodMesh = package.AddName("LodMesh", kNameFlags);
  const int32_t meshName = package.AddName(kDemoMeshName, kNameFlags);
  std::vector<int32_t> sequenceNames, groupNames;
  for (const DemoSequence& s : figure.Sequences) {
    sequenceNames.push_back(package.AddName(s.Name, kNameFlags));
    groupNames.push_back(package.AddName(s.Group, kNameFlags));
  }

  package.AddImport({core, packageClass, 0, core});
  // Engine has to be added before LodMesh, whose entry names it as the package it belongs to.
  const int32_t engineRef = package.AddImport({core, packageClass, 0, engine});
  const int32_t lodMeshRef = package.AddImport({core, classClass, engineRef, lodMesh});

  PackageWriter::ExportEntry mesh{};
  mesh.ClassRef = lodMeshRef;
  mesh.ObjectName = meshName;
  mesh.Flags = kMeshFlags;
  // The call fills two fields that belong together: the returned bytes and, through OffsetFields,
  // the positions in those bytes that still need the data's file position added.
  mesh.Data = DemoLodMeshData(figure, none, sequenceNames, groupNames, mesh.OffsetFields);
  package.AddExport(std::move(mesh));

  // A fixed GUID: the same figure always gives the same bytes.
  const std::array<uint8_t, 16> guid = {'K', 'o', 'r', 'v', 'a', 'n', 'e', 'D',
                                        'e', 'm', 'o', 'M', 'e', 's', 'h', '1'};
  // The spheres are written with a radius, so kDemoPackageVersion must stay at 62 or above.
  return package.Build(kDemoPackageVersion, 0x1, guid);
}

}  // namespace korvane
