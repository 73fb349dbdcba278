// Reader classes of mesh exports: the Primitive bounds, the classic Mesh with its vertex
// frames and triangles, the LodMesh with wedges, faces and materials, and the SkeletalMesh
// with its reference pose and bones. Every count read from the data is checked against the
// bytes left before anything is allocated for it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "unrealpackage/ut_mesh_data.h"
#include "unrealpackage/ut_mesh_remap.h"
#include "unrealpackage/ut_object.h"

namespace korvane {

class TUTClassFactory;

class TUTObjectClassPrimitive : public TUTObject {
 public:
  using TUTObject::TUTObject;

  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  UTMeshBox BoundingBox;
  UTMeshSphere BoundingSphere;
};

class TUTObjectClassMesh : public TUTObjectClassPrimitive {
 public:
  using TUTObjectClassPrimitive::TUTObjectClassPrimitive;

  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  // Accessors check that the data is read; an index outside 0..count-1 throws
  // std::out_of_range.
  int32_t VertexCount() const;
  UTMeshVector GetVertex(int32_t index) const;
  int32_t TriangleCount() const;
  const UTMeshTriangle& GetTriangle(int32_t index) const;
  int32_t AnimSequenceCount() const;
  TUT_Struct_AnimSeq GetAnimSequence(int32_t index) const;
  int32_t TextureCount() const;
  int32_t GetTexture(int32_t index) const;
  int32_t GetFrameCount() const;
  // The animation frames' positions in the order the mesh's faces use, FrameVertexCount per
  // frame: Vertices as read, or a LodMesh's frames put through its vertex remap.
  virtual std::span<const UTMeshVector> FramePositions() const;

  // Which encoding the vertex array used.
  UTVertexForm VertexForm = UTVertexForm::Packed4;

  std::vector<UTMeshVector> Vertices;  // FrameCount frames of FrameVertexCount vertices
  std::vector<UTMeshTriangle> Triangles;
  std::vector<TUT_Struct_AnimSeq> AnimSequences;
  std::vector<std::array<int32_t, 2>> Connections;
  UTMeshBox MeshBoundingBox;
  UTMeshSphere MeshBoundingSphere;
  std::vector<int32_t> VertexLinks;
  std::vector<int32_t> Textures;  // object references; 0 = none
  std::vector<UTMeshBox> FrameBoundingBoxes;
  std::vector<UTMeshSphere> FrameBoundingSpheres;
  int32_t FrameVertexCount = 0;
  int32_t FrameCount = 0;
  int32_t AndFlags = 0;
  int32_t OrFlags = 0;
  UTMeshVector Scale;
  UTMeshVector Origin;
  std::array<int32_t, 3> RotationOrigin = {0, 0, 0};
  int32_t CurPoly = 0;
  int32_t CurVertex = 0;
  std::vector<float> TextureLods;

 protected:
  // Reads a count and checks that count elements of at least minElementBytes each remain.
  int32_t ReadCount(uint64_t minElementBytes);

 private:
  void ReadVertices();
  void ResetMesh();
};

// Reads exactly what a Primitive reads.
class TUTObjectClassVertMesh : public TUTObjectClassPrimitive {
 public:
  using TUTObjectClassPrimitive::TUTObjectClassPrimitive;
};

class TUTObjectClassLodMesh : public TUTObjectClassMesh {
 public:
  using TUTObjectClassMesh::TUTObjectClassMesh;

  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  int32_t FaceCount() const;
  const UTMeshFace& GetFace(int32_t index) const;
  int32_t WedgeCount() const;
  const UTMeshWedge& GetWedge(int32_t index) const;
  int32_t MaterialCount() const;
  const UTMeshMaterial& GetMaterial(int32_t index) const;

  std::vector<int32_t> PointCollapse;
  std::vector<int32_t> FaceLevels;
  std::vector<UTMeshFace> Faces;
  std::vector<int32_t> WedgeCollapse;
  std::vector<UTMeshWedge> Wedges;
  std::vector<UTMeshMaterial> Materials;
  std::vector<std::array<int32_t, 4>> SpecialFaces;
  int32_t ModelVerts = 0;
  int32_t SpecialVertexCount = 0;
  float MeshScaleMax = 0;
  float LodHysteresis = 0;
  float LodStrength = 0;
  float LodMinVerts = 0;
  float LodMorph = 0;
  float LodZDisplace = 0;
  std::vector<int32_t> VertexRemap;
  int32_t OldFrameVerts = 0;
  // VertexRemap applied to Vertices after reading (see ApplyVertexRemap); its Note says why a
  // remap the mesh carries was left out.
  UTVertexRemap Remap;

  std::span<const UTMeshVector> FramePositions() const override;

 protected:
  // A skeletal mesh takes its positions from its points, not from frames.
  virtual bool HasVertexFrames() const { return true; }

 private:
  void ResetLodMesh();
};

struct UTMeshExtendedWedge {
  int32_t Index = 0;
  int32_t Flags = 0;
  float U = 0, V = 0;
};

class TUTObjectClassSkeletalMesh : public TUTObjectClassLodMesh {
 public:
  using TUTObjectClassLodMesh::TUTObjectClassLodMesh;

  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  int32_t PointCount() const;
  UTMeshVector GetPoint(int32_t index) const;
  int32_t BoneCount() const;
  const UTMeshBone& GetBone(int32_t index) const;

  std::vector<UTMeshExtendedWedge> ExtendedWedges;
  std::vector<UTMeshVector> Points;  // reference pose
  std::vector<UTMeshBone> Bones;
  std::vector<std::array<int32_t, 4>> BoneWeightIndices;
  std::vector<int32_t> BoneWeights;  // two words, the first in the low half
  std::vector<UTMeshVector> LocalPoints;
  int32_t SkeletalDepth = 0;
  int32_t DefaultAnimation = 0;  // object reference
  int32_t WeaponBoneIndex = 0;
  std::array<UTMeshVector, 4> WeaponAdjust{};

 protected:
  bool HasVertexFrames() const override { return false; }

 private:
  void ResetSkeletalMesh();
};

// Not read by the program beyond the Primitive part.
class TUTObjectClassModel : public TUTObjectClassPrimitive {
 public:
  using TUTObjectClassPrimitive::TUTObjectClassPrimitive;
};

// Called by RegisterReaderClasses after the whole table is laid down; a name registered
// again keeps its row (and so its place in the order).
void RegisterMeshReaderClasses(TUTClassFactory& factory);

}  // namespace korvane
