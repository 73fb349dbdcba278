// The demo player model, made by code: a boxy figure of jointed boxes in three materials
// (body, head, legs), posed frame by frame for its animation sequences, with every box side
// given its own rectangle of its material's 256 x 256 texture. Y is up and the figure faces
// +Z, so it stands upright in the preview without any rotation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/mesh_container.h"
#include "unrealpackage/ut_mesh_data.h"

namespace korvane {

inline constexpr const char* kDemoPackageName = "KorvaneDemo";
inline constexpr const char* kDemoPackageFile = "KorvaneDemo.u";
inline constexpr const char* kDemoMeshName = "Figure";
inline constexpr int kDemoTextureSize = 256;

enum DemoMaterial : int { kDemoBody = 0, kDemoHead = 1, kDemoLegs = 2, kDemoMaterialCount = 3 };

// A box side as seen from outside: Front faces +Z, Right is the viewer's right (+X).
enum class DemoSide { Front, Right, Back, Left, Top, Bottom };

// Texture pixels; X1 and Y1 exclusive.
struct DemoRect {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// Where one box side lies in its material's texture.
struct DemoPanel {
  int Material = 0;
  std::string Box;  // "torso", "head", "upperarm.l", ...
  DemoSide Side = DemoSide::Front;
  DemoRect Rect;
};

struct DemoSequence {
  std::string Name;
  std::string Group;
  int32_t FirstFrame = 0;
  int32_t FrameCount = 0;
  float Rate = 0;
};

struct DemoFigure {
  std::vector<std::string> MaterialNames;  // "Body", "Head", "Legs"
  int32_t FrameVertexCount = 0;
  int32_t FrameCount = 0;
  // FrameCount frames of FrameVertexCount vertices, in the mesh's packed 4-byte form.
  std::vector<uint32_t> PackedVertices;
  std::vector<UTMeshWedge> Wedges;
  std::vector<UTMeshFace> Faces;
  std::vector<UTMeshMaterial> Materials;  // material i draws texture slot i
  std::vector<DemoSequence> Sequences;
  std::vector<DemoPanel> Panels;

  UTMeshVector Vertex(int32_t frame, int32_t vertex) const;
  UTMeshVector WedgePosition(int32_t frame, int32_t wedge) const;
};

// The figure with its sequences: "Breath1" (the rest pose breathing), "Wave" and "Run".
DemoFigure BuildDemoFigure();

// The packed 4-byte vertex of a position, each axis held inside what the form can hold.
uint32_t PackDemoVertex(float x, float y, float z);

// The figure as the preview and the model compiler see a LodMesh: one vertex per wedge and
// frame, texture coordinates (u / 255, 1 - v / 255), triangles of wedge indices with the
// texture slot of their material, the sequences, and the frame shown at rest.
TObjeto3D DemoFigureMesh(const DemoFigure& figure);

}  // namespace korvane
