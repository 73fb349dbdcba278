// Tiny writers of the four external model formats, so a test shows the bytes that matter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_reader.h"

namespace korvane::test {

// Builds, in memory, the bytes of model files for tests to write to disk and load, one group of
// helpers per format. Element counts come from the size of the containers passed in and are
// narrowed to 16 bits, apart from the Unreal vertex count, which the caller gives. Nothing checks
// that indices, counts and lists agree, so a test can describe odd files but must keep its own
// data consistent. The 3D Studio writers work from the inside out, because a chunk states its size
// ahead of its payload. Painter 3D is the one text format and comes back as a string, which Bytes
// turns into file content.
inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// ---- Unreal 3D ----
struct U3DTriangle {
  uint16_t V[3] = {0, 1, 2};
  uint8_t Type = 0;
  uint8_t UV[6] = {0, 0, 0, 0, 0, 0};  // U, V per corner
  uint8_t Texture = 0;
};

// One triangle yields 64 bytes: two words and 44 zero bytes make a 48-byte header, then each
// triangle takes 16. vertexCount is written as given and not compared with the indices in V.
inline std::vector<uint8_t> U3DData(uint16_t vertexCount, const std::vector<U3DTriangle>& tris) {
  ByteWriter w;
  w.WriteWord(static_cast<uint16_t>(tris.size()));
  w.WriteWord(vertexCount);
  for (int i = 0; i < 44; ++i) w.WriteByte(0);
  for (const auto& t : tris) {
    for (uint16_t v : t.V) w.WriteWord(v);
    w.WriteByte(t.Type);
    w.WriteByte(0);  // colour
    w.WriteBytes(t.UV, 6);
    w.WriteByte(t.Texture);
    w.WriteByte(0);  // flags
  }
  return w.Take();
}

// Packs a, b, c (the file's own axes) as the format does: 11, 11 and 10 bits, two's complement
// in eighths (a, b) and quarters (c).
inline uint32_t U3DPack(int aEighths, int bEighths, int cQuarters) {
  // Masking before shifting keeps a negative value inside its own field: -8 becomes 0x7F8 instead
  // of setting all the higher bits. U3DPack(8, 8, 4), the point 1, 1, 1, gives 0x01004008.
  return (static_cast<uint32_t>(aEighths) & 0x7FF) |
         ((static_cast<uint32_t>(bEighths) & 0x7FF) << 11) |
         ((static_cast<uint32_t>(cQuarters) & 0x3FF) << 22);
}

// The frame size in bytes is taken from the first frame alone, so all frames must hold the same
// number of vertices. Two frames of three vertices write 2, 12 and then 24 bytes of packed
// vertices.
inline std::vector<uint8_t> U3DAnimation(const std::vector<std::vector<uint32_t>>& frames) {
  ByteWriter w;
  w.WriteWord(static_cast<uint16_t>(frames.size()));
  w.WriteWord(static_cast<uint16_t>(frames.empty() ? 0 : frames[0].size() * 4));
  for (const auto& f : frames)
    for (uint32_t v : f) w.WriteUInt32(v);
  return w.Take();
}

// ---- 3D Studio ----
inline std::vector<uint8_t> Chunk(uint16_t id, const std::vector<uint8_t>& payload) {
  ByteWriter w;
  w.WriteWord(id);
  // The stored size counts the chunk's own header, a two-byte id and this four-byte size, so an
  // empty payload gives 6.
  w.WriteUInt32(static_cast<uint32_t>(payload.size() + 6));
  w.WriteBytes(payload.data(), payload.size());
  return w.Take();
}

// An empty part adds nothing, which lets ObjectChunk3DS leave out an optional chunk without a
// separate path.
inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Flat lists whose element counts are found by division: three values per vertex and face, two per
// UV pair. Groups pairs a material name with the positions of its faces in Faces.
struct Mesh3DS {
  std::string Name = "Box";
  std::vector<float> Vertices;  // x, y, z ...
  std::vector<float> UVs;       // u, v ...
  std::vector<uint16_t> Faces;  // a, b, c ...
  std::vector<std::pair<std::string, std::vector<uint16_t>>> Groups;
};

inline std::vector<uint8_t> ObjectChunk3DS(const Mesh3DS& m) {
  ByteWriter vertices;
  vertices.WriteWord(static_cast<uint16_t>(m.Vertices.size() / 3));
  for (float f : m.Vertices) vertices.WriteFloat(f);
  ByteWriter uvs;
  uvs.WriteWord(static_cast<uint16_t>(m.UVs.size() / 2));
  for (float f : m.UVs) uvs.WriteFloat(f);
  ByteWriter faces;
  faces.WriteWord(static_cast<uint16_t>(m.Faces.size() / 3));
  // The length of Faces must be a multiple of three, since i + c is used unchecked. Each face
  // takes four words, its corners and one fixed word.
  for (size_t i = 0; i < m.Faces.size(); i += 3) {
    for (int c = 0; c < 3; ++c) faces.WriteWord(m.Faces[i + c]);
    faces.WriteWord(7);
  }
  // The group chunks are appended to the face payload before it is wrapped, so they lie inside the
  // 0x4120 chunk and count towards its size.
  for (const auto& [name, list] : m.Groups) {
    ByteWriter g;
    g.WriteText(name);
    g.WriteByte(0);
    g.WriteWord(static_cast<uint16_t>(list.size()));
    for (uint16_t f : list) g.WriteWord(f);
    faces.WriteBytes(Chunk(0x4130, g.Bytes()));
  }
  std::vector<uint8_t> mesh =
      Concat({Chunk(0x4110, vertices.Bytes()),
              m.UVs.empty() ? std::vector<uint8_t>{} : Chunk(0x4140, uvs.Bytes()),
              Chunk(0x4120, faces.Bytes())});
  ByteWriter object;
  // The name has no length field. Its zero byte is what marks where the mesh chunk begins.
  object.WriteText(m.Name);
  object.WriteByte(0);
  object.WriteBytes(Chunk(0x4100, mesh));
  return Chunk(0x4000, object.Bytes());
}

// version 0 writes no version chunk.
inline std::vector<uint8_t> File3DS(const std::vector<Mesh3DS>& meshes, uint32_t version = 3) {
  std::vector<uint8_t> editor;
  for (const auto& m : meshes) {
    auto o = ObjectChunk3DS(m);
    editor.insert(editor.end(), o.begin(), o.end());
  }
  std::vector<uint8_t> main;
  if (version != 0) {
    ByteWriter v;
    v.WriteUInt32(version);
    main = Chunk(0x0002, v.Bytes());
  }
  // Written even without meshes, as a bare 6-byte chunk. File3DS({}) is therefore 22 bytes: 6 for
  // the outer header, 10 for the version chunk and 6 here.
  auto e = Chunk(0x3D3D, editor);
  main.insert(main.end(), e.begin(), e.end());
  return Chunk(0x4D4D, main);
}

// ---- MilkShape 3D ----
struct MS3DTriangle {
  uint16_t V[3] = {0, 1, 2};
  float S[3] = {0, 0, 0};
  float T[3] = {0, 0, 0};
};
struct MS3DGroup {
  std::string Name;
  std::vector<uint16_t> Triangles;
  int8_t Material = -1;
};

inline std::vector<uint8_t> FileMS3D(const std::vector<float>& vertices,
                                     const std::vector<MS3DTriangle>& tris,
                                     const std::vector<MS3DGroup>& groups,
                                     const std::vector<std::string>& materials,
                                     int32_t totalFrames = 30) {
  ByteWriter w;
  w.WriteText("MS3D000000");
  w.WriteInt32(4);
  w.WriteWord(static_cast<uint16_t>(vertices.size() / 3));
  for (size_t i = 0; i < vertices.size(); i += 3) {
    w.WriteByte(0);
    for (int c = 0; c < 3; ++c) w.WriteFloat(vertices[i + c]);
    w.WriteByte(0xFF);
    w.WriteByte(1);
  }
  w.WriteWord(static_cast<uint16_t>(tris.size()));
  for (const auto& t : tris) {
    w.WriteWord(0);
    for (uint16_t v : t.V) w.WriteWord(v);
    for (int i = 0; i < 9; ++i) w.WriteFloat(0);
    // All three S values come before the three T values, not as S, T pairs per corner.
    for (float s : t.S) w.WriteFloat(s);
    for (float tc : t.T) w.WriteFloat(tc);
    w.WriteByte(1);
    w.WriteByte(0);
  }
  w.WriteWord(static_cast<uint16_t>(groups.size()));
  for (const auto& g : groups) {
    w.WriteByte(0);
    std::string name = g.Name;
    // The name field has a fixed width: shorter names are padded with zeros, longer ones cut. A
    // name of 32 characters or more leaves no terminating zero.
    name.resize(32, '\0');
    w.WriteText(name);
    w.WriteWord(static_cast<uint16_t>(g.Triangles.size()));
    for (uint16_t t : g.Triangles) w.WriteWord(t);
    // The default of -1 is stored as the byte 0xFF.
    w.WriteByte(static_cast<uint8_t>(g.Material));
  }
  w.WriteWord(static_cast<uint16_t>(materials.size()));
  for (const auto& m : materials) {
    std::string name = m;
    // The name is the start of a 361-byte record and the padding stands in for all its other
    // fields, which are thus zero.
    name.resize(361, '\0');
    w.WriteText(name);
  }
  w.WriteFloat(24);
  w.WriteFloat(1);
  w.WriteInt32(totalFrames);
  return w.Take();
}

// ---- Painter 3D ----
struct P3DMesh {
  std::vector<std::string> Vertices;                // "x, y, z"
  std::vector<std::string> TexCoords;               // "u, v"
  std::vector<std::vector<std::string>> Triangles;  // CNUV lines' numbers per corner
};

inline std::string FileP3D(const std::vector<P3DMesh>& meshes) {
  std::string s = "Voodoo Ascii File\r\n";
  for (const auto& m : meshes) {
    s += "TriM\r\n{\r\n  Coor\r\n  {\r\n";
    for (const auto& v : m.Vertices) s += "    Vect " + v + "\r\n";
    s += "  }\r\n  UVCo\r\n  {\r\n";
    for (const auto& v : m.TexCoords) s += "    Vect " + v + "\r\n";
    s += "  }\r\n";
    for (const auto& t : m.Triangles) {
      s += "  MshT\r\n  {\r\n";
      for (const auto& c : t) s += "    CNUV " + c + "\r\n";
      s += "  }\r\n";
    }
    s += "}\r\n";
  }
  return s;
}

}  // namespace korvane::test
