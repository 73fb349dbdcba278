// What one frame of the preview draws, worked out on the CPU from the scene model alone: the
// projection and view, and per visible section actor its world matrix, material and the
// blended pose of its morph targets. No OpenGL here, so it is measured and tested headless;
// the renderer only hands these arrays to the driver.
//
// Projection: the scene camera's own (SceneCamera::ProjectionMatrix), a frustum whose half
// width and half height at the near plane n are n * w * 25.4 / (2 * f * dpi) and
// n * h * 25.4 / (2 * f * dpi) for a viewport of w x h pixels, focal length f = 600 and
// 96 dpi; the far plane is n + the depth of view (10000). An object of size s at distance d
// therefore covers s * f * dpi / (25.4 * d) pixels whatever the viewport's size, as the
// scene toolkit's focal length rule gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/bitmap.h"
#include "preview/scene.h"

namespace korvane {

struct ActorDrawItem {
  int ActorIndex = 0;  // into PreviewScene::Actors
  Matrix4 World;
  const SceneMaterial* Material = nullptr;
  size_t FaceCount = 0;
  // FaceCount x 3 corners x (x, y, z); buffers are kept between frames.
  std::vector<float> Positions;
  std::vector<float> Normals;
  std::span<const float> TexCoords;  // FaceCount x 3 corners x (u, v), owned by the scene
  bool Transparent = false;
};

struct RenderFrame {
  Matrix4 Projection;
  Matrix4 View;
  // The actors to draw, in drawing order (Player's children order); Count of them are valid.
  std::array<ActorDrawItem, kSectionActorCount> Actors;
  size_t Count = 0;
  // DummyCubeVisible: its wire cube and its axes, each on its own switch.
  bool ShowCube = false;
  bool ShowAxes = false;
  Matrix4 AxesCubeWorld;
  float AxesCubeSize = 0;
  bool ShowSprite = false;
};

// Fills frame for a viewport of width x height logical pixels. Actors without faces, hidden
// ones and all of them while Player is hidden are left out.
inline void PrepareRenderFrame(const PreviewScene& scene, int width, int height,
                               RenderFrame& frame) {
  frame.Projection = scene.GLCamera.ProjectionMatrix(width, height);
  frame.View = scene.ViewMatrix();
  frame.Count = 0;
  if (scene.Player.Visible) {
    const Matrix4 player = scene.PlayerMatrix();
    for (int index : scene.PlayerChildren()) {
      const SceneActor& actor = scene.Actors[static_cast<size_t>(index)];
      if (!actor.Visible || actor.Mesh.Empty() || actor.Mesh.FrameCount == 0) continue;
      ActorDrawItem& item = frame.Actors[frame.Count++];
      item.ActorIndex = index;
      item.World = player * actor.LocalMatrix();
      item.Material = &actor.Material;
      item.FaceCount = actor.Mesh.FaceCount;
      actor.Interpolate(item.Positions, item.Normals);
      item.TexCoords = actor.Mesh.TexCoords;
      item.Transparent = actor.Material.Blending == BlendingMode::Transparency &&
                         actor.Material.FrontMode == PolygonMode::Fill;
    }
  }
  const DummyCube& cube = scene.DummyCubeVisible;
  frame.ShowCube = cube.Visible && cube.VisibleAtRunTime;
  frame.ShowAxes = cube.Visible && cube.ShowAxes;
  frame.AxesCubeWorld = cube.LocalMatrix();
  frame.AxesCubeSize = cube.CubeSize;
  frame.ShowSprite = scene.HUD.Visible && scene.HUD.Texture && !scene.HUD.Texture->Empty();
}

// Gives every transparent texel (alpha 0) of RGBA texels the colour of its nearest opaque one,
// alpha kept, so that filtering and mipmaps never blend the transparent colour into the edges
// of what shows. Nearest by steps to the eight neighbours, found breadth first.
inline void BleedOpaqueColours(std::vector<uint8_t>& texels, int width, int height) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint32_t> queue;
  std::vector<uint8_t> done(count, 0);
  queue.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (texels[i * 4 + 3] != 0) {
      done[i] = 1;
      queue.push_back(static_cast<uint32_t>(i));
    }
  if (queue.empty() || queue.size() == count) return;
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t from = queue[head];
    const int x = static_cast<int>(from % static_cast<uint32_t>(width));
    const int y = static_cast<int>(from / static_cast<uint32_t>(width));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        const size_t to =
            static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx);
        if (done[to]) continue;
        done[to] = 1;
        for (int c = 0; c < 3; ++c) texels[to * 4 + c] = texels[from * 4 + c];
        queue.push_back(static_cast<uint32_t>(to));
      }
  }
}

// A picture as RGBA texels, rows from the bottom up as OpenGL takes them, with the alpha the
// material asks for: opaque, 0 for texels of the transparent colour (others opaque, and the
// transparent ones coloured like their nearest opaque neighbour), or one fixed value.
// Paletted pictures are looked up in their palette.
inline std::vector<uint8_t> TexturePixels(const Bitmap& picture, ImageAlphaMode alphaMode,
                                          Rgb transparentColor, uint8_t fixedAlpha) {
  const int w = picture.Width(), h = picture.Height();
  std::vector<uint8_t> texels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  uint8_t* out = texels.data();
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      Rgb c;
      if (picture.Format() == PixelFormat::Bits24) {
        c = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
      } else {
        c = picture.Pixel(x, y);
      }
      *out++ = c.R;
      *out++ = c.G;
      *out++ = c.B;
      switch (alphaMode) {
        case ImageAlphaMode::Default:
          *out++ = 255;
          break;
        case ImageAlphaMode::FromTransparentColor:
          *out++ = c == transparentColor ? 0 : 255;
          break;
        case ImageAlphaMode::Fixed:
          *out++ = fixedAlpha;
          break;
      }
    }
  }
  if (alphaMode == ImageAlphaMode::FromTransparentColor) BleedOpaqueColours(texels, w, h);
  return texels;
}

}  // namespace korvane
