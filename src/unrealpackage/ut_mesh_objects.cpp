/*
 * Reads mesh objects out of a package: bounds, vertices, triangles and animations, then the
 * level-of-detail and skeletal parts. The classes form a chain in which each InterpretData runs
 * its parent's first and goes on where the shared Reader stopped. The order of the reads is
 * therefore the file layout, and one field too many or too few shifts everything after it.
 * InitializeData and FreeData clear the same fields, and the getters call CheckRead before they
 * touch the data.
 */
#include "unrealpackage/ut_mesh_objects.h"

#include <stdexcept>

#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"

namespace korvane {

namespace {

// Two vectors of three floats and the Valid byte.
constexpr uint64_t kBoxBytes = 6 * 4 + 1;
// Three 16-bit vertex indices, three UV byte pairs, the flags and the texture index: 20 bytes.
constexpr uint64_t kTriangleBytes = 3 * 2 + 6 + 4 + 4;
// Name and group (a byte each at least), start, count, notify count, rate.
constexpr uint64_t kMinAnimSeqBytes = 1 + 1 + 4 + 4 + 1 + 4;
// A float and a compact index of at least one byte. These sizes must be minimums: a larger figure
// could refuse a list that fits the data.
constexpr uint64_t kMinNotifyBytes = 4 + 1;
// Name, flags, orientation, position, size, child count, parent.
constexpr uint64_t kMinBoneBytes = 1 + 4 + 16 + 12 + 16 + 4 + 4;

// Separate statements fix the order of the reads; as arguments of one function call their order
// would be unspecified.
UTMeshVector ReadVector(ByteReader& r) {
  UTMeshVector v;
  v.X = r.ReadFloat();
  v.Y = r.ReadFloat();
  v.Z = r.ReadFloat();
  return v;
}

UTMeshBox ReadBox(ByteReader& r) {
  UTMeshBox b;
  b.Min = ReadVector(r);
  b.Max = ReadVector(r);
  b.Valid = r.ReadByte();
  return b;
}

UTMeshSphere ReadSphere(ByteReader& r, uint16_t version) {
  UTMeshSphere s;
  s.X = r.ReadFloat();
  s.Y = r.ReadFloat();
  s.Z = r.ReadFloat();
  s.W = version >= kMeshSkipOffsetVersion ? r.ReadFloat() : -1.0f;
  return s;
}

// Must agree with what ReadSphere consumes: four floats from version 62, three below it.
uint64_t SphereBytes(uint16_t version) {
  return version >= kMeshSkipOffsetVersion ? 16 : 12;
}

// The sign is tested before the cast, which would turn a negative index into a huge one. With 10
// items index 9 is the last accepted. The reference returned lives only as long as the list keeps
// its storage.
template <typename T>
const T& Element(const std::vector<T>& items, int32_t index, const char* what) {
  if (index < 0 || static_cast<size_t>(index) >= items.size())
    throw std::out_of_range(std::string(what) + " index " + std::to_string(index) +
                            " is outside 0.." + std::to_string(items.size()) + "-1");
  return items[static_cast<size_t>(index)];
}

// Empties a list and gives its memory back.
template <typename T>
void Drop(std::vector<T>& items) {
  // clear() would keep the capacity; after the swap the temporary holds the old storage and frees
  // it.
  std::vector<T>().swap(items);
}

// The lists are sized from int32_t counts when read, so the cast back loses nothing.
int32_t Count(size_t size) {
  return static_cast<int32_t>(size);
}

// Counted list of 16-bit words held as int32.
void ReadWords(ByteReader& r, int32_t count, std::vector<int32_t>& out) {
  // The count must not be negative, which holds for results of ReadCount. Words are widened
  // without a sign: 0xFFFF becomes 65535, not -1.
  out.resize(static_cast<size_t>(count));
  for (auto& w : out) w = r.ReadWord();
}

}  // namespace

// ---- Primitive ----

void TUTObjectClassPrimitive::InitializeData() {
  TUTObject::InitializeData();
  BoundingBox = {};
  BoundingSphere = {};
}

void TUTObjectClassPrimitive::InterpretData() {
  // The base part goes first because the bounds follow whatever it reads from the same Reader.
  TUTObject::InterpretData();
  BoundingBox = ReadBox(Reader);
  BoundingSphere = ReadSphere(Reader, Package()->Version());
}

void TUTObjectClassPrimitive::FreeData() {
  BoundingBox = {};
  BoundingSphere = {};
  TUTObject::FreeData();
}

// ---- Mesh ----

int32_t TUTObjectClassMesh::ReadCount(uint64_t minElementBytes) {
  // Runs before the caller sizes its list, so that a damaged count fails as a read error instead
  // of a huge allocation. The argument is the smallest size one element can have in the file, not
  // its size in memory.
  const int32_t count = ReadCompactIndex(Reader);
  if (count < 0) throw ReadError(kStreamReadError);
  Reader.RequireElements(static_cast<uint64_t>(count), minElementBytes);
  return count;
}

void TUTObjectClassMesh::ResetMesh() {
  // Serves both InitializeData and FreeData, so a new field needs its reset only here. A field
  // that some versions do not store keeps the value given here.
  VertexForm = UTVertexForm::Packed4;
  Drop(Vertices);
  Drop(Triangles);
  Drop(AnimSequences);
  Drop(Connections);
  MeshBoundingBox = {};
  MeshBoundingSphere = {};
  Drop(VertexLinks);
  Drop(Textures);
  Drop(FrameBoundingBoxes);
  Drop(FrameBoundingSpheres);
  FrameVertexCount = FrameCount = AndFlags = OrFlags = 0;
  Scale = {};
  Origin = {};
  RotationOrigin = {0, 0, 0};
  CurPoly = CurVertex = 0;
  Drop(TextureLods);
}

void TUTObjectClassMesh::InitializeData() {
  TUTObjectClassPrimitive::InitializeData();
  ResetMesh();
}

void TUTObjectClassMesh::FreeData() {
  // Own lists go first and the parent's after, the reverse of InitializeData.
  ResetMesh();
  TUTObjectClassPrimitive::FreeData();
}

void TUTObjectClassMesh::ReadVertices() {
  const uint16_t version = Package()->Version();
  // 0 means that no end is known; the choice of form then rests on the game code alone.
  int64_t end = 0;
  // The stored offset counts from the start of the file, the Reader's position from the start of
  // the object: 5000 in an object at 4200 gives an end of 800.
  if (version >= kMeshSkipOffsetVersion)
    end = static_cast<int64_t>(Reader.ReadInt32()) - static_cast<int64_t>(SerialOffset);
  const int32_t count = ReadCompactIndex(Reader);
  // The same test as in ReadCount, which cannot serve here: the element size depends on the form,
  // and the form on the count.
  if (count < 0) throw ReadError(kStreamReadError);
  // The position is taken after the count was read, so end minus position covers the vertices
  // alone. For 100 vertices from position 5 to an end at 805, 800 / 100 = 8 selects the wide form.
  VertexForm =
      ChooseVertexForm(Package()->Game(), count, end, static_cast<int64_t>(Reader.Position()));
  const bool wide = VertexForm == UTVertexForm::Wide8;
  Reader.RequireElements(static_cast<uint64_t>(count),
                         wide ? kWideVertexBytes : kPackedVertexBytes);
  Vertices.resize(static_cast<size_t>(count));
  for (auto& v : Vertices) {
    if (wide) {
      // Declarators are evaluated left to right, so the words arrive in file order. The fourth is
      // read below although the decoder ignores it, because the next vertex starts after it.
      const uint16_t a = Reader.ReadWord(), b = Reader.ReadWord(), c = Reader.ReadWord();
      v = DecodeWideVertex(a, b, c, Reader.ReadWord());
    } else {
      v = DecodePackedVertex(Reader.ReadUInt32());
    }
  }
}

void TUTObjectClassMesh::InterpretData() {
  TUTObjectClassPrimitive::InterpretData();
  const uint16_t version = Package()->Version();
  const bool skipOffsets = version >= kMeshSkipOffsetVersion;

  ReadVertices();

  // The skip offset is not needed for reading in sequence, but its four bytes must be consumed or
  // they would be taken for the triangle count.
  if (skipOffsets) Reader.ReadInt32();
  Triangles.resize(static_cast<size_t>(ReadCount(kTriangleBytes)));
  for (auto& t : Triangles) {
    for (auto& i : t.VertexIndex) i = Reader.ReadWord();
    for (auto& uv : t.UV) {
      uv.U = Reader.ReadByte();
      uv.V = Reader.ReadByte();
    }
    t.PolyFlags = Reader.ReadInt32();
    t.TextureIndex = Reader.ReadInt32();
  }

  // A sequence takes at least 15 bytes, the case of one without notifies; their own count is
  // checked again for each sequence.
  AnimSequences.resize(static_cast<size_t>(ReadCount(kMinAnimSeqBytes)));
  for (auto& s : AnimSequences) {
    s.Name = ReadCompactIndex(Reader);
    s.Group = ReadCompactIndex(Reader);
    s.StartFrame = Reader.ReadInt32();
    s.NumFrames = Reader.ReadInt32();
    // The notifies lie between the frame numbers and the rate, so the rate can be read only after
    // the whole inner list.
    s.Notifies.resize(static_cast<size_t>(ReadCount(kMinNotifyBytes)));
    for (auto& n : s.Notifies) {
      n.Time = Reader.ReadFloat();
      n.Function = ReadCompactIndex(Reader);
    }
    s.Rate = Reader.ReadFloat();
  }

  if (skipOffsets) Reader.ReadInt32();
  // Two int32 values each, hence 8 bytes.
  Connections.resize(static_cast<size_t>(ReadCount(8)));
  for (auto& c : Connections) {
    c[0] = Reader.ReadInt32();
    c[1] = Reader.ReadInt32();
  }

  MeshBoundingBox = ReadBox(Reader);
  MeshBoundingSphere = ReadSphere(Reader, version);

  if (skipOffsets) Reader.ReadInt32();
  VertexLinks.resize(static_cast<size_t>(ReadCount(4)));
  for (auto& l : VertexLinks) l = Reader.ReadInt32();

  // Each texture is a compact index, which can be as short as one byte.
  Textures.resize(static_cast<size_t>(ReadCount(1)));
  for (auto& t : Textures) t = ReadCompactIndex(Reader);

  FrameBoundingBoxes.resize(static_cast<size_t>(ReadCount(kBoxBytes)));
  for (auto& b : FrameBoundingBoxes) b = ReadBox(Reader);
  // The element size follows the version: a fixed 16 could refuse a list of 12-byte spheres below
  // version 62.
  FrameBoundingSpheres.resize(static_cast<size_t>(ReadCount(SphereBytes(version))));
  for (auto& s : FrameBoundingSpheres) s = ReadSphere(Reader, version);

  FrameVertexCount = Reader.ReadInt32();
  FrameCount = Reader.ReadInt32();
  AndFlags = Reader.ReadInt32();
  OrFlags = Reader.ReadInt32();
  Scale = ReadVector(Reader);
  Origin = ReadVector(Reader);
  for (auto& r : RotationOrigin) r = Reader.ReadInt32();
  CurPoly = Reader.ReadInt32();
  CurVertex = Reader.ReadInt32();

  // Below 65 nothing is stored and the list stays empty from ResetMesh, 65 holds a single float
  // without a count, and from 66 on a count comes first.
  if (version >= kMeshTextureLodListVersion) {
    TextureLods.resize(static_cast<size_t>(ReadCount(4)));
    for (auto& f : TextureLods) f = Reader.ReadFloat();
  } else if (version == kMeshOneTextureLodVersion) {
    TextureLods.assign(1, Reader.ReadFloat());
  }
}

int32_t TUTObjectClassMesh::VertexCount() const {
  CheckRead();
  return Count(Vertices.size());
}
UTMeshVector TUTObjectClassMesh::GetVertex(int32_t index) const {
  CheckRead();
  return Element(Vertices, index, "Vertex");
}
int32_t TUTObjectClassMesh::TriangleCount() const {
  CheckRead();
  return Count(Triangles.size());
}
const UTMeshTriangle& TUTObjectClassMesh::GetTriangle(int32_t index) const {
  CheckRead();
  return Element(Triangles, index, "Triangle");
}
int32_t TUTObjectClassMesh::AnimSequenceCount() const {
  CheckRead();
  return Count(AnimSequences.size());
}
TUT_Struct_AnimSeq TUTObjectClassMesh::GetAnimSequence(int32_t index) const {
  // Returned by value with its notifies, so the result outlives FreeData; the reference from
  // GetTriangle does not.
  CheckRead();
  return Element(AnimSequences, index, "Animation sequence");
}
int32_t TUTObjectClassMesh::TextureCount() const {
  CheckRead();
  return Count(Textures.size());
}
int32_t TUTObjectClassMesh::GetTexture(int32_t index) const {
  CheckRead();
  return Element(Textures, index, "Texture slot");
}
int32_t TUTObjectClassMesh::GetFrameCount() const {
  CheckRead();
  return FrameCount;
}
std::span<const UTMeshVector> TUTObjectClassMesh::FramePositions() const {
  // The span refers to this object's own list and must not be used after FreeData or another read.
  CheckRead();
  return Vertices;
}

// ---- LodMesh ----

void TUTObjectClassLodMesh::ResetLodMesh() {
  Drop(PointCollapse);
  Drop(FaceLevels);
  Drop(Faces);
  Drop(WedgeCollapse);
  Drop(Wedges);
  Drop(Materials);
  Drop(SpecialFaces);
  ModelVerts = SpecialVertexCount = 0;
  MeshScaleMax = LodHysteresis = LodStrength = LodMinVerts = LodMorph = LodZDisplace = 0;
  Drop(VertexRemap);
  OldFrameVerts = 0;
  Remap = {};
}

void TUTObjectClassLodMesh::InitializeData() {
  TUTObjectClassMesh::InitializeData();
  ResetLodMesh();
}

void TUTObjectClassLodMesh::FreeData() {
  ResetLodMesh();
  TUTObjectClassMesh::FreeData();
}

void TUTObjectClassLodMesh::InterpretData() {
  // Besides moving the Reader on, this fills Vertices, FrameVertexCount and FrameCount, which the
  // remap at the end needs.
  TUTObjectClassMesh::InterpretData();

  ReadWords(Reader, ReadCount(2), PointCollapse);
  ReadWords(Reader, ReadCount(2), FaceLevels);

  // Four 16-bit words each: three wedge indices and the material index.
  Faces.resize(static_cast<size_t>(ReadCount(8)));
  for (auto& f : Faces) {
    for (auto& w : f.WedgeIndex) w = Reader.ReadWord();
    f.MaterialIndex = Reader.ReadWord();
  }

  ReadWords(Reader, ReadCount(2), WedgeCollapse);

  // One 16-bit vertex index and two bytes of UV make 4 bytes.
  Wedges.resize(static_cast<size_t>(ReadCount(4)));
  for (auto& w : Wedges) {
    w.VertexIndex = Reader.ReadWord();
    w.U = Reader.ReadByte();
    w.V = Reader.ReadByte();
  }

  Materials.resize(static_cast<size_t>(ReadCount(8)));
  for (auto& m : Materials) {
    m.Flags = Reader.ReadInt32();
    m.TextureIndex = Reader.ReadInt32();
  }

  SpecialFaces.resize(static_cast<size_t>(ReadCount(8)));
  for (auto& f : SpecialFaces)
    for (auto& w : f) w = Reader.ReadWord();

  ModelVerts = Reader.ReadInt32();
  SpecialVertexCount = Reader.ReadInt32();
  MeshScaleMax = Reader.ReadFloat();
  LodHysteresis = Reader.ReadFloat();
  LodStrength = Reader.ReadFloat();
  // An integer in the file, unlike its neighbours, converted after reading. ReadFloat would take
  // its bits for a float and turn a small count such as 10 into almost zero.
  LodMinVerts = static_cast<float>(Reader.ReadInt32());
  LodMorph = Reader.ReadFloat();
  LodZDisplace = Reader.ReadFloat();
  ReadWords(Reader, ReadCount(2), VertexRemap);
  OldFrameVerts = Reader.ReadInt32();
  // Has to come last, as it uses the remap list and the old frame size read just above. When it is
  // skipped, Remap stays as ResetLodMesh left it.
  if (HasVertexFrames())
    Remap = ApplyVertexRemap(Vertices, VertexRemap, FrameVertexCount, FrameCount, OldFrameVerts);
}

std::span<const UTMeshVector> TUTObjectClassLodMesh::FramePositions() const {
  CheckRead();
  // An applied remap keeps its result apart from Vertices, so callers that want the positions of
  // the frames should ask here rather than combine GetVertex calls.
  if (Remap.Applied) return Remap.Positions;
  return Vertices;
}

int32_t TUTObjectClassLodMesh::FaceCount() const {
  CheckRead();
  return Count(Faces.size());
}
const UTMeshFace& TUTObjectClassLodMesh::GetFace(int32_t index) const {
  CheckRead();
  return Element(Faces, index, "Face");
}
int32_t TUTObjectClassLodMesh::WedgeCount() const {
  CheckRead();
  return Count(Wedges.size());
}
const UTMeshWedge& TUTObjectClassLodMesh::GetWedge(int32_t index) const {
  CheckRead();
  return Element(Wedges, index, "Wedge");
}
int32_t TUTObjectClassLodMesh::MaterialCount() const {
  CheckRead();
  return Count(Materials.size());
}
const UTMeshMaterial& TUTObjectClassLodMesh::GetMaterial(int32_t index) const {
  CheckRead();
  return Element(Materials, index, "Material");
}

// ---- SkeletalMesh ----

void TUTObjectClassSkeletalMesh::ResetSkeletalMesh() {
  Drop(ExtendedWedges);
  Drop(Points);
  Drop(Bones);
  Drop(BoneWeightIndices);
  Drop(BoneWeights);
  Drop(LocalPoints);
  SkeletalDepth = DefaultAnimation = WeaponBoneIndex = 0;
  WeaponAdjust = {};
}

void TUTObjectClassSkeletalMesh::InitializeData() {
  TUTObjectClassLodMesh::InitializeData();
  ResetSkeletalMesh();
}

void TUTObjectClassSkeletalMesh::FreeData() {
  ResetSkeletalMesh();
  TUTObjectClassLodMesh::FreeData();
}

void TUTObjectClassSkeletalMesh::InterpretData() {
  // The skeletal lists follow the complete LodMesh data, whose remap step has already run when
  // this returns.
  TUTObjectClassLodMesh::InterpretData();

  // Two 16-bit words and two floats make 12 bytes.
  ExtendedWedges.resize(static_cast<size_t>(ReadCount(12)));
  for (auto& w : ExtendedWedges) {
    w.Index = Reader.ReadWord();
    w.Flags = Reader.ReadWord();
    w.U = Reader.ReadFloat();
    w.V = Reader.ReadFloat();
  }

  Points.resize(static_cast<size_t>(ReadCount(12)));
  for (auto& p : Points) p = ReadVector(Reader);

  // A bone takes at least 57 bytes, with one byte for its name, so 1000 bones need 57000 bytes of
  // data.
  Bones.resize(static_cast<size_t>(ReadCount(kMinBoneBytes)));
  for (auto& b : Bones) {
    b.Name = ReadCompactIndex(Reader);
    b.Flags = Reader.ReadInt32();
    for (auto& f : b.Orientation) f = Reader.ReadFloat();
    for (auto& f : b.Position) f = Reader.ReadFloat();
    for (auto& f : b.Size) f = Reader.ReadFloat();
    b.ChildCount = Reader.ReadInt32();
    b.ParentIndex = Reader.ReadInt32();
  }

  BoneWeightIndices.resize(static_cast<size_t>(ReadCount(8)));
  for (auto& i : BoneWeightIndices)
    for (auto& w : i) w = Reader.ReadWord();

  BoneWeights.resize(static_cast<size_t>(ReadCount(4)));
  for (auto& w : BoneWeights) {
    // The halves are stored low word first: 0x0002 then 0x0001 gives 0x00010002. Two statements
    // keep the order, which the operands of one expression would not guarantee, and the unsigned
    // type keeps the shift out of a sign bit.
    const uint32_t low = Reader.ReadWord();
    const uint32_t high = Reader.ReadWord();
    w = static_cast<int32_t>(low | (high << 16));
  }

  LocalPoints.resize(static_cast<size_t>(ReadCount(12)));
  for (auto& p : LocalPoints) p = ReadVector(Reader);

  SkeletalDepth = Reader.ReadInt32();
  // A compact index between two plain int32 values; reading four bytes here would misplace the
  // bone index and the vectors after it.
  DefaultAnimation = ReadCompactIndex(Reader);
  WeaponBoneIndex = Reader.ReadInt32();
  // No count precedes these vectors: their number is fixed by the size of the member.
  for (auto& v : WeaponAdjust) v = ReadVector(Reader);
}

int32_t TUTObjectClassSkeletalMesh::PointCount() const {
  CheckRead();
  return Count(Points.size());
}
UTMeshVector TUTObjectClassSkeletalMesh::GetPoint(int32_t index) const {
  CheckRead();
  return Element(Points, index, "Point");
}
int32_t TUTObjectClassSkeletalMesh::BoneCount() const {
  CheckRead();
  return Count(Bones.size());
}
const UTMeshBone& TUTObjectClassSkeletalMesh::GetBone(int32_t index) const {
  // The reference points into Bones and ends with FreeData, while GetPoint hands out a copy.
  CheckRead();
  return Element(Bones, index, "Bone");
}

// RegisterReaderClasses already maps every mesh class name to these readers; nothing to add.
void RegisterMeshReaderClasses(TUTClassFactory& factory) {
  (void)factory;
}

}  // namespace korvane
