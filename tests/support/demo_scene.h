// The demo figure at rest in a preview scene, each material on its section actor, for tests
// and benchmarks of what the preview draws and picks (they link the demo and preview layers).
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include "demo/demo_figure.h"
#include "preview/preview_mesh.h"
#include "preview/scene.h"

namespace korvane::test {

// The converter's mirror: x negated, corners reversed.
inline TObjeto3D MirroredMesh(const TObjeto3D& mesh) {
  TObjeto3D m;
  for (const TFrame& frame : mesh.Frames()) {
    TFrame f = frame;
    for (TVertex& v : f) v.X = -v.X;
    m.AddFrame(std::move(f));
  }
  for (const TTexCoord& t : mesh.TexCoords()) m.AddTexCoord(t);
  for (const TaggedName& material : mesh.Materials()) m.AddMaterial(material.Name, material.Value);
  for (TTriangle t : mesh.Triangles()) {
    std::swap(t.Vertex[0], t.Vertex[2]);
    std::swap(t.TexCoord[0], t.TexCoord[2]);
    m.AddTriangle(t);
  }
  return m;
}

// Two-sided faces, camera and target as a new scene has them.
inline void FillDemoScene(PreviewScene& scene, bool mirrorX) {
  TObjeto3D mesh = DemoFigureMesh(BuildDemoFigure());
  if (mirrorX) mesh = MirroredMesh(mesh);
  for (int slot = 0; slot < kDemoMaterialCount; ++slot)
    BuildActorMesh(mesh, slot, scene.Actors[static_cast<size_t>(slot)].Mesh);
  scene.FaceCulling = false;
}

// A bumpy square sheet of about `faces` faces facing the camera on Actor1, 400 units wide,
// its texture spread over it once.
inline void FillSheetScene(PreviewScene& scene, int faces) {
  const int n = std::max(1, static_cast<int>(std::sqrt(faces / 2.0)));
  ActorMesh& mesh = scene.Actors[0].Mesh;
  mesh.Clear();
  mesh.FrameCount = 1;
  auto corner = [&](int i, int j) {
    const float x = -200 + 400.0f * i / n, y = -200 + 400.0f * j / n;
    mesh.Positions.insert(mesh.Positions.end(), {x, y, 20 * std::sin(x / 40) * std::cos(y / 40)});
    mesh.Normals.insert(mesh.Normals.end(), {0, 0, 1});
    mesh.TexCoords.insert(mesh.TexCoords.end(), {float(i) / n, float(j) / n});
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
      corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
      mesh.FaceCount += 2;
    }
  scene.FaceCulling = false;
}

}  // namespace korvane::test
