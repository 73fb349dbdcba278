/*
 * Converts a triangle mesh to a flat byte record and back. Both directions follow one fixed order:
 * signature, version, frames, texture coordinates, triangles, materials, animations, current
 * frame. Nothing in the bytes labels a section, so a change to the order or width of a field must
 * be made in the writer and the reader together. Encoding checks the mesh before writing, while
 * decoding bounds each count by the bytes left and checks the finished mesh last. Any rule broken
 * on the way in ends as one MeshFileError and an emptied mesh.
 */
#include "models/mesh_file.h"

#include <cstring>

#include "platform/byte_reader.h"

namespace korvane {

namespace {

// Names longer than this are not names a model uses.
constexpr uint32_t kMaxNameBytes = 1024;

// Counts are stored in 32 bits; a larger size throws here instead of being cut to its low bits.
uint32_t Count(size_t n) {
  if (n > UINT32_MAX) throw MeshFileError("The mesh is too large for a mesh file.");
  return static_cast<uint32_t>(n);
}

// Holds names to the same length limit as ReadNames, which would reject a longer one.
void WriteNames(ByteWriter& w, const std::vector<TaggedName>& names) {
  w.WriteUInt32(Count(names.size()));
  for (const TaggedName& entry : names) {
    if (entry.Name.size() > kMaxNameBytes)
      throw MeshFileError("The mesh has a name of " + std::to_string(entry.Name.size()) +
                          " bytes; a mesh file holds names of at most " +
                          std::to_string(kMaxNameBytes) + ".");
    w.WriteUInt32(static_cast<uint32_t>(entry.Name.size()));
    w.WriteText(entry.Name);
    w.WriteInt32(entry.Value);
  }
}

// Carries only the reason out of the decoding helpers; DecodeMeshFile catches it and adds the file
// name. It does not derive from std::exception, so a handler for that type would miss it.
struct Damaged {
  std::string Why;
};

// elementBytes is the least space one element takes. Dividing the remaining bytes, rather than
// multiplying the count, cannot overflow: with 100 bytes left and 8-byte elements, 12 pass and 13
// throw.
uint32_t ReadCount(ByteReader& r, uint64_t elementBytes, const char* what) {
  const uint32_t n = r.ReadUInt32();
  if (elementBytes != 0 && n > r.Remaining() / elementBytes)
    throw Damaged{"it claims " + std::to_string(n) + " " + what + ", more than its " +
                  std::to_string(r.Remaining()) + " remaining bytes can hold"};
  return n;
}

template <typename Add>
void ReadNames(ByteReader& r, const char* what, Add add) {
  // The smallest entry is 8 bytes: a 4-byte length, an empty name and a 4-byte value.
  const uint32_t n = ReadCount(r, 8, what);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t length = r.ReadUInt32();
    if (length > kMaxNameBytes)
      throw Damaged{std::string("a name of its ") + what + " is " + std::to_string(length) +
                    " bytes long, more than the " + std::to_string(kMaxNameBytes) + " allowed"};
    std::string name(reinterpret_cast<const char*>(r.ReadSpan(length).data()), length);
    add(std::move(name), r.ReadInt32());
  }
}

void Decode(ByteReader& r, TObjeto3D& mesh) {
  char signature[4];
  r.ReadBuffer(signature, 4);
  if (std::memcmp(signature, kMeshFileSignature, 4) != 0) throw Damaged{"it is not a mesh file"};
  const uint32_t version = r.ReadUInt32();
  if (version != kMeshFileVersion)
    throw Damaged{"its version " + std::to_string(version) + " is not one this program reads (" +
                  std::to_string(kMeshFileVersion) + ")"};
  const uint32_t frames = r.ReadUInt32();
  const uint32_t perFrame = r.ReadUInt32();
  if (perFrame > TObjeto3D::MaxVertices)
    throw Damaged{"its frames hold " + std::to_string(perFrame) + " vertices, more than the " +
                  std::to_string(TObjeto3D::MaxVertices) + " a mesh can address"};
  // Empty frames take no bytes, so their number is capped by the bytes left; otherwise a tiny file
  // could demand billions of them. Other frames need 12 bytes a vertex: 2 frames of 3 vertices
  // need 72, and with 71 left 71 / 12 gives 5, less than 6, so it throws. The 64-bit product
  // cannot overflow, as perFrame is at most 65536.
  if (perFrame == 0 ? frames > r.Remaining() : uint64_t{frames} * perFrame > r.Remaining() / 12)
    throw Damaged{"it claims " + std::to_string(frames) + " frames of " + std::to_string(perFrame) +
                  " vertices, more than its bytes hold"};
  for (uint32_t f = 0; f < frames; ++f) {
    TFrame frame(perFrame);
    for (TVertex& v : frame) {
      v.X = r.ReadFloat();
      v.Y = r.ReadFloat();
      v.Z = r.ReadFloat();
    }
    mesh.AddFrame(std::move(frame));
  }
  const uint32_t coords = ReadCount(r, 8, "texture coordinates");
  if (coords > TObjeto3D::MaxTexCoords)
    throw Damaged{"it holds " + std::to_string(coords) + " texture coordinates, more than the " +
                  std::to_string(TObjeto3D::MaxTexCoords) + " a mesh can address"};
  for (uint32_t i = 0; i < coords; ++i) {
    TTexCoord c;
    c.U = r.ReadFloat();
    c.V = r.ReadFloat();
    mesh.AddTexCoord(c);
  }
  const uint32_t triangles = ReadCount(r, sizeof(TTriangle), "triangles");
  for (uint32_t i = 0; i < triangles; ++i) {
    TTriangle t;
    for (int c = 0; c < 3; ++c) t.Vertex[c] = r.ReadWord();
    for (int c = 0; c < 3; ++c) t.TexCoord[c] = r.ReadWord();
    t.Material = r.ReadByte();
    mesh.AddTriangle(t);
  }
  ReadNames(r, "materials",
            [&](std::string name, int32_t kind) { mesh.AddMaterial(std::move(name), kind); });
  ReadNames(r, "animations",
            [&](std::string name, int32_t packed) { mesh.AddAnimation(std::move(name), packed); });
  const uint32_t current = r.ReadUInt32();
  if (!r.AtEnd()) throw Damaged{std::to_string(r.Remaining()) + " bytes follow its last record"};
  // Zero passes even without frames, since a mesh with none still stores a current frame of 0.
  if (current != 0 && current >= mesh.Frames().size())
    throw Damaged{"its rest frame " + std::to_string(current) + " is not one of its " +
                  std::to_string(mesh.Frames().size()) + " frames"};
  mesh.SetCurrentFrame(current);
  // Indices and sequences refer to other lists, so they are checked once everything is loaded.
  try {
    mesh.CheckInvariants();
  } catch (const MeshError& error) {
    throw Damaged{error.what()};
  }
}

}  // namespace

std::vector<uint8_t> EncodeMeshFile(const TObjeto3D& mesh) {
  // Must come first: the header stores a single vertex count, taken from frame 0, which is right
  // only if the frames are of equal size. A broken mesh leaves here as MeshError, not
  // MeshFileError.
  mesh.CheckInvariants();
  ByteWriter w;
  w.WriteBytes(kMeshFileSignature, 4);
  w.WriteUInt32(kMeshFileVersion);
  const auto& frames = mesh.Frames();
  w.WriteUInt32(Count(frames.size()));
  w.WriteUInt32(Count(frames.empty() ? 0 : frames[0].size()));
  for (const TFrame& frame : frames)
    for (const TVertex& v : frame) {
      w.WriteFloat(v.X);
      w.WriteFloat(v.Y);
      w.WriteFloat(v.Z);
    }
  w.WriteUInt32(Count(mesh.TexCoords().size()));
  for (const TTexCoord& c : mesh.TexCoords()) {
    w.WriteFloat(c.U);
    w.WriteFloat(c.V);
  }
  w.WriteUInt32(Count(mesh.Triangles().size()));
  for (const TTriangle& t : mesh.Triangles()) {
    // Indexed: the record is packed, so its members may not be referenced.
    for (int c = 0; c < 3; ++c) w.WriteWord(t.Vertex[c]);
    for (int c = 0; c < 3; ++c) w.WriteWord(t.TexCoord[c]);
    w.WriteByte(t.Material);
  }
  WriteNames(w, mesh.Materials());
  WriteNames(w, mesh.Animations());
  w.WriteUInt32(mesh.CurrentFrame());
  return w.Take();
}

void DecodeMeshFile(std::span<const uint8_t> bytes, const std::string& name, TObjeto3D& mesh) {
  mesh.Clear();
  ByteReader reader(bytes);
  std::string why;
  try {
    Decode(reader, mesh);
    return;
  } catch (const Damaged& damaged) {
    why = damaged.Why;
  } catch (const ReadError&) {
    why = "its data ends early";
  } catch (const MeshError& error) {
    why = error.what();
  }
  // Drops whatever was read before the failure, so the caller never sees half a mesh.
  mesh.Clear();
  throw MeshFileError("The mesh file " + name + " is damaged: " + why + ".");
}

}  // namespace korvane
