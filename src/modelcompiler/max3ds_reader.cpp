/*
 * Parses a 3D Studio file held in memory and turns one of its meshes into the program's own mesh
 * object. ChunkReader descends the nested chunks: Walk checks each child's header against the
 * bounds of its parent and hands the data range to a visitor, which walks deeper or reads values,
 * collecting the meshes in model_. Chunks whose id no visitor tests for are skipped by their
 * length. Read3DSInfo and Read3DSMesh work on the finished model, so Read3DS comes first.
 */
#include "modelcompiler/max3ds_reader.h"

#include <cstdio>

#include "platform/byte_reader.h"

namespace korvane {

namespace {

std::string Hex(uint16_t id) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", id);
  return buf;
}

// Holds only views, so the bytes and the file name must outlive it. Good for one Read, which moves
// the model out.
class ChunkReader {
 public:
  ChunkReader(std::span<const uint8_t> bytes, std::string_view file) : bytes_(bytes), file_(file) {}

  Max3DSFile Read() {
    ByteReader r(bytes_);
    if (r.Remaining() < 6) Fail("is not a 3D Studio file (it is too short)");
    uint16_t id = r.ReadWord();
    uint32_t length = r.ReadUInt32();
    if (id != chunk3ds::kMain)
      Fail("is not a 3D Studio file (it does not start with a main chunk)");
    if (length < 6) Fail("has a main chunk of " + std::to_string(length) + " bytes");
    // Bytes after the main chunk are tolerated and ignored; only a file shorter than the declared
    // length fails.
    if (length > bytes_.size())
      Fail("ends early: its main chunk declares " + std::to_string(length) +
           " bytes but the file holds " + std::to_string(bytes_.size()));
    Walk(0, length, 1, [&](uint16_t child, size_t start, size_t end, int depth) {
      if (child == chunk3ds::kVersion) {
        ByteReader v = Slice(start, end);
        if (v.Remaining() >= 4) {
          uint32_t version = v.ReadUInt32();
          // Releases 1 to 3 are kept and anything else becomes 0, so a version of 4 is stored as
          // 0. Read3DSMesh picks the corner order by this value.
          model_.Release = version >= 1 && version <= 3 ? static_cast<int>(version) : 0;
        }
      } else if (child == chunk3ds::kEditor) {
        // Visitors get the start of the data, while Walk expects the start of the header, hence
        // the step back of 6 bytes here and in the other nested walks.
        Walk(start - 6, end, depth + 1, [&](uint16_t id2, size_t s2, size_t e2, int d2) {
          if (id2 == chunk3ds::kObject) ReadObject(s2, e2, d2);
        });
      }
    });
    return std::move(model_);
  }

 private:
  using Visitor = std::function<void(uint16_t id, size_t dataStart, size_t end, int depth)>;

  [[noreturn]] void Fail(const std::string& what) const {
    throw ModelFileError(std::string(file_) + " " + what);
  }

  // Does no bounds check of its own: callers pass ranges that Walk has already confined to the
  // file.
  ByteReader Slice(size_t start, size_t end) const {
    return ByteReader(bytes_.data() + start, end - start);
  }

  // Visits the children of the chunk at chunkStart (whose data ends at end), starting after
  // skip bytes of the chunk's own data.
  void Walk(size_t chunkStart, size_t end, int depth, const Visitor& visit, size_t skip = 0) {
    if (depth > kMax3DSChunkDepth) Fail("nests its chunks too deeply");
    // A header is a 2-byte id and a 4-byte length that counts the header too. For a chunk at
    // offset 100 with skip 18, the first child is at 124.
    size_t pos = chunkStart + 6 + skip;
    while (pos < end) {
      if (end - pos < 6) Fail("has a damaged chunk at offset " + std::to_string(pos));
      ByteReader h = Slice(pos, end);
      uint16_t id = h.ReadWord();
      uint32_t length = h.ReadUInt32();
      // A length below 6 could not cover its own header, and a length of 0 would keep pos in place
      // forever.
      if (length < 6)
        Fail("has a chunk " + Hex(id) + " at offset " + std::to_string(pos) + " of " +
             std::to_string(length) + " bytes");
      // Together with the check above this keeps pos from passing end, so the loop stops exactly
      // there and the unsigned end - pos cannot wrap.
      if (length > end - pos)
        Fail("has a chunk " + Hex(id) + " at offset " + std::to_string(pos) +
             " that is longer than the chunk holding it");
      visit(id, pos + 6, pos + length, depth);
      pos += length;
    }
  }

  void ReadObject(size_t start, size_t end, int depth) {
    ByteReader r = Slice(start, end);
    std::string name;
    try {
      name = r.ReadCString();
    } catch (const ReadError&) {
      Fail("has an object chunk at offset " + std::to_string(start - 6) + " without a name");
    }
    // The children follow the name, so the reader's position after it is the number of bytes to
    // skip. Each triangle mesh among them becomes a separate entry under the same object name.
    Walk(
        start - 6, end, depth + 1,
        [&](uint16_t id, size_t s, size_t e, int d) {
          if (id != chunk3ds::kTriangleMesh) return;
          Max3DSMesh mesh;
          mesh.Name = name;
          Walk(s - 6, e, d + 1, [&](uint16_t id2, size_t s2, size_t e2, int d2) {
            ReadMeshChunk(mesh, id2, s2, e2, d2);
          });
          model_.Meshes.push_back(std::move(mesh));
        },
        r.Position());
  }

  void ReadMeshChunk(Max3DSMesh& mesh, uint16_t id, size_t start, size_t end, int depth) {
    ByteReader r = Slice(start, end);
    try {
      if (id == chunk3ds::kVertexList) {
        uint16_t count = r.ReadWord();
        r.RequireElements(count, 12);
        // A repeated vertex list replaces the earlier one instead of adding to it.
        mesh.Vertices.clear();
        mesh.Vertices.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
          TVertex v;
          v.X = r.ReadFloat();
          v.Y = r.ReadFloat();
          v.Z = r.ReadFloat();
          mesh.Vertices.push_back(v);
        }
      } else if (id == chunk3ds::kMappingCoords) {
        uint16_t count = r.ReadWord();
        r.RequireElements(count, 8);
        mesh.TexCoords.clear();
        mesh.TexCoords.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
          TTexCoord c;
          c.U = r.ReadFloat();
          c.V = r.ReadFloat();
          mesh.TexCoords.push_back(c);
        }
      } else if (id == chunk3ds::kFaceList) {
        uint16_t count = r.ReadWord();
        r.RequireElements(count, 8);
        mesh.Faces.clear();
        mesh.Faces.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
          Max3DSFace f;
          for (auto& v : f.Vertex) v = r.ReadWord();
          f.Flags = r.ReadWord();
          mesh.Faces.push_back(f);
        }
        // Material groups are nested behind the face array. With 2 faces the array ends after 2 +
        // 2 * 8 = 18 bytes, and the children start there.
        Walk(
            start - 6, end, depth + 1,
            [&](uint16_t id2, size_t s2, size_t e2, int) {
              if (id2 == chunk3ds::kFaceMaterial) ReadGroup(mesh, s2, e2);
            },
            r.Position());
      }
    } catch (const ReadError&) {
      Fail("has a chunk " + Hex(id) + " at offset " + std::to_string(start - 6) +
           " that is too short for its contents");
    }
  }

  void ReadGroup(Max3DSMesh& mesh, size_t start, size_t end) {
    ByteReader r = Slice(start, end);
    try {
      Max3DSMaterialGroup group;
      group.Name = r.ReadCString();
      uint16_t count = r.ReadWord();
      r.RequireElements(count, 2);
      group.Faces.reserve(count);
      for (uint16_t i = 0; i < count; ++i) group.Faces.push_back(r.ReadWord());
      mesh.Groups.push_back(std::move(group));
    } catch (const ReadError&) {
      Fail("has a material group at offset " + std::to_string(start - 6) +
           " that is too short for its contents");
    }
  }

  std::span<const uint8_t> bytes_;
  std::string_view file_;
  Max3DSFile model_;
};

}  // namespace

Max3DSFile Read3DS(std::span<const uint8_t> bytes, std::string_view file) {
  return ChunkReader(bytes, file).Read();
}

// The triangle count is that of the first mesh alone. Maximum is the highest mesh index: 2 for
// three meshes, -1 for none.
ModelFileInfo Read3DSInfo(const Max3DSFile& model) {
  ModelFileInfo info;
  size_t faces = model.Meshes.empty() ? 0 : model.Meshes[0].Faces.size();
  info.Summary = {"3DStudio model", "Triangles = " + std::to_string(faces),
                  "Meshes    = " + std::to_string(model.Meshes.size())};
  info.Maximum = static_cast<int>(model.Meshes.size()) - 1;
  return info;
}

void Read3DSMesh(const Max3DSFile& model, uint32_t meshIndex, TObjeto3D& mesh,
                 std::string_view file) {
  // Cleared before the index is checked, so a bad index leaves the caller with an empty mesh.
  mesh.Clear();
  if (meshIndex >= model.Meshes.size())
    throw ModelFileError(std::string(file) + ": mesh " + std::to_string(meshIndex) +
                         " does not exist (the file holds " + std::to_string(model.Meshes.size()) +
                         " meshes)");
  const Max3DSMesh& source = model.Meshes[meshIndex];
  WithModelFileContext(file, [&] {
    TFrame frame;
    frame.reserve(source.Vertices.size());
    for (size_t i = 0; i < source.Vertices.size(); ++i) {
      // One coordinate is added per vertex, even when the file has fewer, so that a triangle can
      // use its vertex number as its coordinate number too. Surplus coordinates are dropped.
      frame.push_back(source.Vertices[i]);
      // A vertex without a mapping coordinate maps to the texture's corner.
      mesh.AddTexCoord(i < source.TexCoords.size() ? source.TexCoords[i] : TTexCoord{});
    }
    mesh.AddFrame(std::move(frame));
    std::vector<uint8_t> materials(source.Faces.size(), kNoMaterial);
    for (const Max3DSMaterialGroup& group : source.Groups) {
      // An empty group is passed over before the lookup, so it adds no material to the mesh.
      if (group.Faces.empty()) continue;
      uint8_t material = FindOrAddMaterial(mesh, group.Name, file);
      for (uint16_t f : group.Faces) {
        if (f >= source.Faces.size())
          throw ModelFileError(std::string(file) + ": material group \"" + group.Name +
                               "\" lists face " + std::to_string(f) + ", but the mesh has " +
                               std::to_string(source.Faces.size()) + " faces");
        // A face listed by several groups keeps the material of the last one; a face in no group
        // stays at kNoMaterial.
        materials[f] = material;
      }
    }
    // Releases 1 and 2 have their corners taken backwards, so a face 5, 6, 7 becomes 7, 6, 5,
    // which flips its winding. Release 3 and the unknown 0 keep the file's order.
    const bool reversed = model.Release == 1 || model.Release == 2;
    for (size_t f = 0; f < source.Faces.size(); ++f) {
      TTriangle t;
      for (int c = 0; c < 3; ++c) {
        uint16_t v = source.Faces[f].Vertex[reversed ? 2 - c : c];
        t.Vertex[c] = v;
        t.TexCoord[c] = v;
      }
      t.Material = materials[f];
      mesh.AddTriangle(t);
    }
  });
  // The vertex numbers were copied from the faces without a range check, so this has to come after
  // the last triangle is added.
  CheckMeshIndices(mesh, file);
}

}  // namespace korvane
