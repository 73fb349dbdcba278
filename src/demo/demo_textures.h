// The demo skins' textures, drawn by code over the figure's texture layout: every box side is
// painted in its own rectangle, so what is drawn lands on the side it is meant for.
#pragma once

#include "demo/demo_figure.h"
#include "image/bitmap.h"
#include "platform/dialogs.h"

namespace korvane {

struct DemoSkinStyle {
  Rgb Armour, Accent, Cloth, Boots, Skin, Hair, Backdrop;
};

// The two skins' colours, and skin one's red team body.
DemoSkinStyle DemoStyleSteel();
DemoSkinStyle DemoStyleDesert();
DemoSkinStyle DemoStyleRedTeam();

inline constexpr int kDemoPortraitSize = 64;

// A 256 x 256 24-bit texture for one material of the figure.
Bitmap PaintDemoTexture(const DemoFigure& figure, int material, const DemoSkinStyle& style);
// The 64 x 64 talk texture (portrait).
Bitmap PaintDemoPortrait(const DemoSkinStyle& style);

}  // namespace korvane
