// The preview's hot paths: turning a player-sized mesh into the container and the eight
// actors' morph targets (once per project), and moving the eight actors on by one display
// frame (every tick of the cadencer while an animation plays).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "models/mesh_container.h"
#include "preview/animation.h"
#include "preview/preview_mesh.h"
#include "preview/scene.h"

namespace {

using namespace korvane;

// A LOD mesh of 2,000 faces over 1,200 wedges (1,100 vertices a frame), 300 frames, four
// texture slots, and a few sequences; the vertices wave so frames differ.
struct GeneratedMesh {
  static constexpr int kFaces = 2000, kWedges = 1200, kVertices = 1100, kFrames = 300;
  std::vector<UTMeshVector> vertices;
  std::vector<UTMeshWedge> wedges;
  std::vector<UTMeshFace> faces;
  std::vector<UTMeshMaterial> materials;

  GeneratedMesh() {
    vertices.reserve(size_t{kFrames} * kVertices);
    for (int f = 0; f < kFrames; ++f)
      for (int v = 0; v < kVertices; ++v) {
        const double a = v * 0.05, t = f * 0.1;
        vertices.push_back({static_cast<float>(40 * std::cos(a) + std::sin(t + a)),
                            static_cast<float>(40 * std::sin(a)),
                            static_cast<float>(v % 100 + std::cos(t))});
      }
    for (int w = 0; w < kWedges; ++w)
      wedges.push_back({w % kVertices, static_cast<uint8_t>(w * 7), static_cast<uint8_t>(w * 13)});
    for (int i = 0; i < kFaces; ++i)
      faces.push_back({{i % kWedges, (i + 1) % kWedges, (i + 37) % kWedges}, i % 4});
    for (int m = 0; m < 4; ++m) materials.push_back({0, m});
  }

  MeshSource Source() const {
    MeshSource s;
    s.Vertices = vertices;
    s.Wedges = wedges;
    s.Faces = faces;
    s.Materials = materials;
    s.FrameVertexCount = kVertices;
    s.FrameCount = kFrames;
    s.Sequences = {{"All", 0, 300, 30}, {"Breath1", 10, 20, 10}, {"Walk", 40, 16, 15}};
    return s;
  }
};

const GeneratedMesh& Mesh() {
  static const GeneratedMesh mesh;
  return mesh;
}

void BuildScene(const TObjeto3D& container, PreviewScene& scene) {
  for (int k = 0; k < kSectionActorCount; ++k) {
    SceneActor& actor = scene.Actors[static_cast<size_t>(k)];
    BuildActorMesh(container, k, actor.Mesh);
    actor.Animations = ActorAnimationsOf(container);
  }
}

void BM_ConvertAndBuildActors(benchmark::State& state) {
  const MeshSource source = Mesh().Source();
  for (auto _ : state) {
    TObjeto3D container;
    ConvertMesh(source, false, container);
    PreviewScene scene;
    BuildScene(container, scene);
    benchmark::DoNotOptimize(scene.Actors[3].Mesh.Positions.data());
  }
  state.SetLabel("2000 faces, 300 frames");
}
BENCHMARK(BM_ConvertAndBuildActors)->Unit(benchmark::kMillisecond);

struct PlayingScene {
  TObjeto3D container;
  PreviewScene scene;
  PlayingScene() {
    ConvertMesh(Mesh().Source(), false, container);
    BuildScene(container, scene);
    ApplyAnimationSelection(scene, container, 1, false);  // "All": every frame in a loop
  }
};

// Advancing the cadencer by one 60 Hz frame.
void BM_AdvanceEightActors(benchmark::State& state) {
  PlayingScene playing;
  for (auto _ : state) {
    playing.scene.Progress(1.0 / 60);
    benchmark::DoNotOptimize(playing.scene.Actors[0].CurrentFrame);
  }
}
BENCHMARK(BM_AdvanceEightActors)->Unit(benchmark::kMicrosecond);

// Advancing and blending the shown pose of every actor, as a renderer that uploads the
// interpolated arrays each frame would.
void BM_AdvanceAndBlendEightActors(benchmark::State& state) {
  PlayingScene playing;
  std::vector<float> positions, normals;
  for (auto _ : state) {
    playing.scene.Progress(1.0 / 60);
    for (const SceneActor& actor : playing.scene.Actors) {
      actor.Interpolate(positions, normals);
      benchmark::DoNotOptimize(positions.data());
      benchmark::DoNotOptimize(normals.data());
    }
  }
}
BENCHMARK(BM_AdvanceAndBlendEightActors)->Unit(benchmark::kMicrosecond);

}  // namespace
