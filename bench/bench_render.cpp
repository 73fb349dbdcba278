// The preview's CPU work per drawn frame, without OpenGL: one cadencer tick over the eight
// section actors and the frame's preparation (matrices, blended morph poses in draw order).
// Aim: under 2 ms per frame for a 2,000-face mesh. Also the texel conversion a texture
// change costs once.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/preview/render_frame.h"
#include "demo/demo_figure.h"
#include "image/bitmap.h"
#include "models/mesh_container.h"
#include "preview/preview_mesh.h"
#include "preview/scene.h"

namespace korvane {
namespace {

// faces triangles spread over the eight sections, frames frames of a gently moving strip.
TObjeto3D LargeMesh(int faces, int frames) {
  TObjeto3D mesh;
  for (int f = 0; f < frames; ++f) {
    TFrame vertices;
    vertices.reserve(static_cast<size_t>(faces) * 3);
    for (int i = 0; i < faces * 3; ++i) {
      const float t = static_cast<float>(i) * 0.01f + static_cast<float>(f) * 0.05f;
      vertices.push_back({std::sin(t) * 40 + static_cast<float>(i % 3) * 4,
                          static_cast<float>(i / 3) * 0.05f, std::cos(t) * 40});
    }
    mesh.AddFrame(std::move(vertices));
  }
  for (int i = 0; i < faces * 3; ++i)
    mesh.AddTexCoord({static_cast<float>(i % 3) / 2, static_cast<float>(i % 7) / 6});
  for (int i = 0; i < faces; ++i) {
    TTriangle t;
    for (int c = 0; c < 3; ++c) {
      t.Vertex[c] = static_cast<uint16_t>(3 * i + c);
      t.TexCoord[c] = static_cast<uint16_t>(3 * i + c);
    }
    t.Material = static_cast<uint8_t>(i % kSectionActorCount);
    mesh.AddTriangle(t);
  }
  return mesh;
}

// The actors built from the mesh, all looping over every frame at 30 frames per second.
void BuildScene(const TObjeto3D& mesh, PreviewScene& scene) {
  const int frames = static_cast<int>(mesh.Frames().size());
  for (int k = 0; k < kSectionActorCount; ++k) {
    SceneActor& actor = scene.Actors[static_cast<size_t>(k)];
    BuildActorMesh(mesh, k, actor.Mesh);
    actor.Animations = {{"Loop", 0, frames - 1}};
    actor.SwitchToAnimation(0);
    actor.AnimationMode = ActorAnimationMode::Loop;
    actor.Interval = 33;
    actor.Visible = true;
    actor.Material.FrontMode = actor.Material.BackMode = PolygonMode::Fill;
  }
  scene.Player.Visible = true;
  scene.GLCadencer1.Enabled = true;
}

void RunFrames(benchmark::State& state, PreviewScene& scene) {
  RenderFrame frame;
  for (auto _ : state) {
    scene.Progress(1.0 / 60);  // a 60 Hz display: blended poses between most frames
    PrepareRenderFrame(scene, 480, 640, frame);
    benchmark::DoNotOptimize(frame.Actors[0].Positions.data());
  }
  size_t faces = 0;
  for (const SceneActor& actor : scene.Actors) faces += actor.Mesh.FaceCount;
  state.counters["faces"] = static_cast<double>(faces);
}

void BM_FrameLargeMesh(benchmark::State& state) {
  const TObjeto3D mesh = LargeMesh(static_cast<int>(state.range(0)), 300);
  PreviewScene scene;
  BuildScene(mesh, scene);
  RunFrames(state, scene);
}
BENCHMARK(BM_FrameLargeMesh)->Arg(2000)->Arg(6000)->Unit(benchmark::kMicrosecond);

void BM_FrameDemoFigure(benchmark::State& state) {
  const TObjeto3D mesh = DemoFigureMesh(BuildDemoFigure());
  PreviewScene scene;
  BuildScene(mesh, scene);
  RunFrames(state, scene);
}
BENCHMARK(BM_FrameDemoFigure)->Unit(benchmark::kMicrosecond);

// A masked 256 x 256 paletted texture turned into texels after a texture change.
void BM_MaskedTexels256(benchmark::State& state) {
  Bitmap picture(256, 256, PixelFormat::Bits8);
  for (int i = 0; i < 256; ++i)
    picture.Colors()[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), 0,
                                                static_cast<uint8_t>(255 - i)};
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) picture.SetIndex(x, y, static_cast<uint8_t>(x ^ y));
  for (auto _ : state) {
    auto texels =
        TexturePixels(picture, ImageAlphaMode::FromTransparentColor, picture.Colors()[0], 255);
    benchmark::DoNotOptimize(texels.data());
  }
}
BENCHMARK(BM_MaskedTexels256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane
