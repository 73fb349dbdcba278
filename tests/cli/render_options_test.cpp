// What a render's command line asks for, without drawing: the names of many pictures and the
// animated picture's kind from the output's extension.
#include <gtest/gtest.h>

#include <string>

#include "cli/commands.h"
#include "cli/render_options.h"

namespace korvane::cli {
namespace {

// Calls the naming and parsing functions directly, so no picture or process is needed. The skin,
// team and face go between the output's stem and its extension, with .png supplied when there is
// none. Spaces and slashes in a part become underscores, and an empty part or a bare ".." becomes
// a single one, so a face called "../x" cannot lead out of the output's folder.
TEST(RenderOptions, NamesOfManyPictures) {
  const struct {
    const char* Output;
    const char* Skin;
    const char* Team;
    const char* Face;
    const char* Name;
  } cases[] = {
      {"out/shot.png", "dsrt", "default", "default", "out/shot-dsrt-default-default.png"},
      {"shot", "stel", "red", "Grim", "shot-stel-red-Grim.png"},
      {"spin.gif", "stel", "gold", "default", "spin-stel-gold-default.gif"},
      {"a.b/shot.png", "my skin", "blue", "../x", "a.b/shot-my_skin-blue-.._x.png"},
      {"shot.png", "", "default", "..", "shot-_-default-_.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ManyOutputName(c.Output, c.Skin, c.Team, c.Face), c.Name) << c.Output;
}

TEST(RenderOptions, ManyAndAnimationKinds) {
  // One named skin still means one picture; a second --skin or --all-skins makes it many.
  EXPECT_FALSE(ParseRenderOptions({"p.kvr", "-o", "a.png", "--skin", "x"}).Many());
  EXPECT_TRUE(ParseRenderOptions({"p.kvr", "-o", "a.png", "--skin", "x", "--skin", "y"}).Many());
  EXPECT_TRUE(ParseRenderOptions({"p.kvr", "-o", "a.png", "--all-skins"}).Many());
  // The extension is matched without regard to case.
  EXPECT_EQ(AnimationFormatOf("a.GIF"), AnimationFormat::Gif);
  EXPECT_EQ(AnimationFormatOf("a.png"), AnimationFormat::Apng);
  EXPECT_EQ(AnimationFormatOf("a.apng"), AnimationFormat::Apng);
  EXPECT_THROW(AnimationFormatOf("a.webp"), UsageError);
  // Mixes the --name=value form with separate values, and puts -o between other options.
  const RenderOptions o =
      ParseRenderOptions({"p.kvr", "--turntable=36", "--sequence", "Run", "--frame", "4", "-o",
                          "cow.gif", "--size", "256x256"});
  EXPECT_EQ(o.Turntable, 36);
  EXPECT_EQ(o.Sequence, "Run");
  EXPECT_EQ(o.Frame, 4);
  EXPECT_EQ(o.Width, 256);
}

}  // namespace
}  // namespace korvane::cli
