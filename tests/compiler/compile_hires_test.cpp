// High-resolution textures compiled and read back with the package library: both chains,
// their sizes and formats, the compressed levels against the Lanczos3 reduction of the
// source, punch-through alpha where the masking colour was; and a project without the new
// options compiling to exactly the bytes it always did.
#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/compile_project.h"
#include "compiler/compressed_chain.h"
#include "image/resample.h"
#include "models/model_description.h"
#include "platform/ini_file.h"
#include "project/palettes.h"
#include "project/project_file.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "support/byte_hash.h"
#include "support/game_check.h"
#include "support/scripted_dialogs.h"
#include "support/stable_package_bytes.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_properties.h"
#include "unrealpackage/ut_texture_objects.h"

namespace korvane {
namespace {

// An 8-bit picture whose index 0 (magenta, the masking colour) fills a disc in the middle.
Bitmap MaskedPicture(int size) {
  Bitmap b(size, size, PixelFormat::Bits8);
  b.Colors()[0] = Rgb{255, 0, 255};
  for (int i = 1; i < 256; ++i)
    b.Colors()[static_cast<size_t>(i)] =
        Rgb{static_cast<uint8_t>(i), 120, static_cast<uint8_t>(255 - i)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int dx = x - size / 2, dy = y - size / 2;
      b.SetIndex(
          x, y, dx * dx + dy * dy < size * size / 16 ? 0 : static_cast<uint8_t>(1 + (x + y) % 255));
    }
  return b;
}

struct Project {
  test::TempDir dir;
  TModelo model;
  ArbolTexturas tree;
  ProjectOptions options;
  test::ScriptedDialogs dialogs;
  TreeNode* skin = nullptr;

  Project() {
    RegisterReaderClasses();
    model.Prefix = "soldier";
    tree.AddProject("P (soldier)");
    skin = tree.AddSkin("Red Fox (abcd)");
  }
  TModeloPart* Section(const std::string& name, int number, uint32_t flags, int size) {
    auto part = std::make_unique<TModeloPart>();
    part->Flags = static_cast<uint32_t>(number) | flags;
    part->Width = part->Height = size;
    part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
    part->FormatNoTeamFace = part->FormatTeamNoFace = part->FormatTeamFace = "%SKIN%%SECTION%x";
    model.Parts.push_back({name, std::move(part)});
    return model.Parts.back().Part.get();
  }
  TObjetoTextura* Texture(const std::string& section, TModeloPart* part, Bitmap image) {
    TreeNode* node = tree.AddSection(skin, section, part);
    auto t = std::make_unique<TObjetoTextura>();
    t->Description = "< Default >";
    t->Image = std::make_unique<Bitmap>(std::move(image));
    TObjetoTextura* out = t.get();
    tree.AddTexture(node, std::move(t));
    return out;
  }
  std::string Compile() {
    GeneratePalettes(tree, options, dialogs);
    CompileRequest request{
        tree, model, options, dir.File("soldierSkins_fox.kvr"), dir.File("game"), dialogs, {}, {}};
    return WritePackageFiles(request).Utx;
  }
};

// The texture abcd1 of the package, read; the caller releases it.
TUTObjectClassTexture* ReadTexture(TUTPackage& package) {
  const int32_t index = package.FindExport("abcd1", "Texture");
  auto* object =
      index < 0 ? nullptr
                : dynamic_cast<TUTObjectClassTexture*>(package.GetExport(index)->GetInstance());
  if (!object) throw std::runtime_error("the package has no texture abcd1");
  object->ReadObject(true);
  return object;
}

std::vector<std::string> PropertyNames(TUTPropertyList& props) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < props.Count(); ++i) names.push_back(props.GetItem(i)->Name);
  return names;
}

TEST(CompileHighRes, BothChainsReadBackWithSizesFormatsAndColours) {
  Project p;
  p.options.HighResTextures = true;
  TModeloPart* body = p.Section("Body", 1, 0, 64);
  TObjetoTextura* texture = p.Texture("Body", body, test::PlasmaPicture(256, 9));
  TUTPackage package(p.Compile());
  auto* object = ReadTexture(package);
  EXPECT_EQ(object->TrailingBytes, 0);
  TUTPropertyList& props = object->GetProperties();
  const std::vector<std::string> names = PropertyNames(props);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"bHasComp", "LODSet", "CompFormat", "Palette"}));
  EXPECT_EQ(props.GetPropertyValueOrZero("USize").AsInteger(), 64);
  EXPECT_TRUE(object->HasComp);
  EXPECT_EQ(object->CompFormat, 3);

  // The palettized chain: the section's size down to 1x1, as without the option.
  ASSERT_EQ(object->MipCount(), 7);
  EXPECT_EQ(object->GetMip(0)->Width(), 64);
  // The compressed chain: the source's size down to 4x4.
  ASSERT_EQ(object->CompressedMipCount(), 7);
  for (int k = 0; k < object->CompressedMipCount(); ++k) {
    const int side = 256 >> k;
    const Bitmap* got = object->GetCompressedMip(k);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->Width(), side);
    ASSERT_EQ(got->Height(), side);
    const Bitmap want =
        k == 0 ? *texture->Processed : ResampleLanczos3(*texture->Processed, side, side);
    // The library widens 5:6:5 colours with zero low bits, which alone costs a few dB; the
    // smallest levels are a block or a few, four colours each, of a busy picture.
    EXPECT_GT(test::Psnr(want, *got), side >= 32 ? 30.0 : 24.0) << side;
  }
  object->ReleaseObject();
}

TEST(CompileHighRes, MaskedSectionsGetAlphaBlocksTransparentExactlyAtTheMaskingColour) {
  Project p;
  p.options.HighResTextures = true;
  TModeloPart* part = p.Section("Body", 1, TModeloPart::Masked | TModeloPart::LODSetWorld, 32);
  TObjetoTextura* texture = p.Texture("Body", part, MaskedPicture(128));
  const std::string utx = p.Compile();
  TUTPackage package(utx);
  auto* object = ReadTexture(package);
  const std::vector<std::string> names = PropertyNames(object->GetProperties());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"bHasComp", "CompFormat", "Palette"}));
  EXPECT_EQ(object->CompFormat, 7);
  EXPECT_STREQ(UTTextureFormatName(object->CompFormat), "DXT5");
  ASSERT_EQ(object->CompressedMipCount(), 6);  // 128 down to 4
  EXPECT_EQ(object->GetCompressedMip(0)->Width(), 128);
  // Read back, the largest level is transparent exactly where the masking colour was.
  const UTMipLevel* top = object->GetCompressedMipLevel(0);
  ASSERT_EQ(top->Alpha.size(), 128u * 128u);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      ASSERT_EQ(top->Alpha[static_cast<size_t>(y) * 128 + x],
                texture->Processed->Index(x, y) == 0 ? 0 : 255)
          << x << "," << y;
  // Every smaller level holds one alpha value per pixel, both kinds present.
  for (int k = 1; k < object->CompressedMipCount(); ++k) {
    const UTMipLevel* level = object->GetCompressedMipLevel(k);
    ASSERT_EQ(level->Alpha.size(), static_cast<size_t>(level->Width) * level->Height) << k;
    EXPECT_NE(std::find(level->Alpha.begin(), level->Alpha.end(), 0), level->Alpha.end()) << k;
    EXPECT_NE(std::find(level->Alpha.begin(), level->Alpha.end(), 255), level->Alpha.end()) << k;
  }
  // The palettized levels carry none.
  EXPECT_TRUE(object->GetMipLevel(0)->Alpha.empty());
  object->ReleaseObject();

  // The stored blocks are the chain's; their alpha is 0 exactly on index 0.
  std::vector<CompressedChain> chains = BuildCompressedChains({{texture->Processed.get(), true}});
  const std::vector<uint8_t>& blocks = chains[0].Levels[0].Data;
  const std::vector<uint8_t> file = test::ReadFileBytes(utx);
  EXPECT_NE(std::search(file.begin(), file.end(), blocks.begin(), blocks.end()), file.end());
  RgbaPicture decoded = DecompressBlocks(blocks, 128, 128, BlockFormat::Dxt5);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const uint8_t alpha = decoded.Pixels[(static_cast<size_t>(y) * 128 + x) * 4 + 3];
      ASSERT_EQ(alpha, texture->Processed->Index(x, y) == 0 ? 0 : 255) << x << "," << y;
    }
  // No level shows the masking colour (magenta) where it is opaque: the picture's own colours
  // all have red + blue = 255 and green 120.
  for (const CompressedLevel& level : chains[0].Levels) {
    RgbaPicture picture =
        DecompressBlocks(level.Data, level.Width, level.Height, BlockFormat::Dxt5);
    int opaque = 0;
    for (size_t i = 0; i < picture.Pixels.size(); i += 4) {
      if (picture.Pixels[i + 3] == 0) continue;
      ++opaque;
      ASSERT_LT(picture.Pixels[i] + picture.Pixels[i + 2], 290) << level.Width << " at " << i / 4;
      ASSERT_GT(picture.Pixels[i + 1], 90) << level.Width << " at " << i / 4;
    }
    EXPECT_GT(opaque, level.Width * level.Height / 2);
  }
}

TEST(CompileHighRes, OneMipmapGivesTheCompressedChainItsLargestLevelOnly) {
  Project p;
  p.options.HighResTextures = true;
  p.options.OnlyFirstMipMap = true;
  p.Texture("Body", p.Section("Body", 1, 0, 32), test::PlasmaPicture(128, 3));
  TUTPackage package(p.Compile());
  auto* object = ReadTexture(package);
  EXPECT_EQ(object->MipCount(), 1);
  ASSERT_EQ(object->CompressedMipCount(), 1);
  EXPECT_EQ(object->GetCompressedMip(0)->Width(), 128);
  object->ReleaseObject();
}

TEST(CompileHighRes, SourcesThatAreNoPowerOfTwoMultipleGetNoCompressedChain) {
  TModeloPart section;
  section.Width = section.Height = 64;
  struct Case {
    int Width, Height, Multiple;
  } cases[] = {{64, 64, 0},   {128, 128, 2}, {512, 512, 8},
               {192, 192, 0}, {128, 256, 0}, {32, 32, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(HighResMultiple(Bitmap(c.Width, c.Height, PixelFormat::Bits24), section), c.Multiple)
        << c.Width << "x" << c.Height;
  EXPECT_EQ(CompressedLevelCount(1024, 1024), 9);
  EXPECT_EQ(CompressedLevelCount(512, 256), 7);
  EXPECT_EQ(CompressedLevelCount(2, 8), 0);

  // The option on but the source at the section's size: the texture is written as before.
  Project p;
  p.options.HighResTextures = true;
  p.Texture("Body", p.Section("Body", 1, 0, 64), test::PlasmaPicture(64, 2));
  TUTPackage package(p.Compile());
  auto* object = ReadTexture(package);
  EXPECT_FALSE(object->HasComp);
  EXPECT_FALSE(object->GetProperties().FindProperty("CompFormat"));
  object->ReleaseObject();
}

TEST(CompileHighRes, ChainsDoNotDependOnTheThreadsThatMadeThem) {
  const Bitmap a = test::PlasmaPicture(256, 1), b = test::FlatShadedSkinPicture(128);
  std::vector<CompressedChain> together = BuildCompressedChains({{&a, false}, {&b, false}});
  std::vector<CompressedChain> alone = BuildCompressedChains({{&b, false}});
  ASSERT_EQ(together[1].Levels.size(), alone[0].Levels.size());
  for (size_t k = 0; k < alone[0].Levels.size(); ++k)
    EXPECT_EQ(together[1].Levels[k].Data, alone[0].Levels[k].Data);
}

TEST(CompileHighRes, ANotResizableSectionTakesAHighResolutionSourceWithoutAWord) {
  for (bool on : {false, true}) {
    Project p;
    p.options.HighResTextures = on;
    p.Texture("Body", p.Section("Body", 1, TModeloPart::CannotResample, 32),
              test::PlasmaPicture(64, 6));
    TUTPackage package(p.Compile());
    auto* object = ReadTexture(package);
    // Off: the wrong-size message of before, and the texture left at its own size.
    EXPECT_EQ(p.dialogs.Messages().size(), on ? 0u : 1u);
    EXPECT_EQ(object->GetMip(0)->Width(), on ? 32 : 64);
    EXPECT_EQ(object->HasComp, on);
    object->ReleaseObject();
  }
}

// The package's stable bytes (StablePackageBytes) hashed with 64-bit FNV-1a.
uint64_t StableHash(const std::string& utx) {
  return test::Fnv1a(test::StablePackageBytes(utx));
}

TEST(CompileHighRes, AnExistingProjectCompilesToTheBytesItAlwaysDid) {
  // A project file of before: no HighResTextures, no RefinePalettes.
  IniFile ini;
  ini.WriteInteger("General", "ReducePalettes", 1);
  ini.WriteInteger("General", "Brightness", 60);
  Project p;
  ReadProjectOptions(ini, p.options);
  EXPECT_FALSE(p.options.HighResTextures);
  EXPECT_FALSE(p.options.RefinePalettes);

  TModeloPart* body = p.Section("Body", 1, 0, 32);
  TModeloPart* head = p.Section("Head", 2, TModeloPart::Masked | TModeloPart::LODSetWorld, 32);
  p.Texture("Body", body, test::PlasmaPicture(64, 4));  // twice the section: resampled
  p.Texture("Head", head, MaskedPicture(32));
  p.skin = p.tree.AddSkin("Blue Fox (efgh)");
  p.Texture("Body", body, test::FlatShadedSkinPicture(32));
  // Recorded from the compiler as it was before high-resolution textures and refined
  // palettes; a deliberate change of what the compiler writes updates it.
  EXPECT_EQ(StableHash(p.Compile()), 0xefe12ce657cdc475ull);
}

TEST(CompileHighRes, AHighResolutionProjectCompilesToTheBytesItAlwaysDid) {
  // Opaque and masked sections from sources four times their size, so every step of both
  // chains (reductions, block compression, dithered levels) shows in the bytes.
  Project p;
  p.options.HighResTextures = true;
  TModeloPart* body = p.Section("Body", 1, 0, 32);
  TModeloPart* head = p.Section("Head", 2, TModeloPart::Masked, 32);
  p.Texture("Body", body, test::PlasmaPicture(128, 6));
  p.Texture("Head", head, MaskedPicture(128));
  // Updated when bHasComp took the tag the engine writes (no value byte after it), and when
  // every level came from the one above, the palettized ones from the chain's pyramid, and
  // when a block some block decodes to exactly (a flat one, a few colours; with alpha, where
  // the pixels that show are such) got that block.
  EXPECT_EQ(StableHash(p.Compile()), 0x32283476f6858a9eull);
}

// The engine loads an opaque and a masked high-resolution texture and, saving the package
// again, writes every property tag, every palette and every pixel byte as the program did.
TEST(CompileHighRes, TheEngineSavesTheHighResolutionPackageToTheSameBytes) {
  KORVANE_REQUIRE_GAME_CHECK();
  Project p;
  p.options.HighResTextures = true;
  TModeloPart* body = p.Section("Body", 1, 0, 32);
  TModeloPart* head = p.Section("Head", 2, TModeloPart::Masked, 32);
  p.Texture("Body", body, test::PlasmaPicture(128, 6));
  p.Texture("Head", head, MaskedPicture(128));
  const test::GameCheckResult check = test::RunGameCheck({"--resave", p.Compile()});
  EXPECT_EQ(check.Code, 0) << check.Out;
  EXPECT_NE(check.Out.find("ok   soldierSkins_fox.utx: 2 of 2 textures exported"),
            std::string::npos)
      << check.Out;
  EXPECT_NE(check.Out.find("ok   resave soldierSkins_fox.utx: identical"), std::string::npos)
      << check.Out;
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// An 8-bit picture whose index 0 fills whole 16x16 blocks (one in six), so at a quarter of its
// size every texel covers only holes or only colours.
Bitmap BlockMaskedPicture(int size) {
  Bitmap b = MaskedPicture(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      b.SetIndex(
          x, y, (x / 16 + (y / 16) * 3) % 6 == 0 ? 0 : static_cast<uint8_t>(1 + (x * 3 + y) % 255));
  return b;
}

TEST(CompileHighRes, AMaskedSourceLargerThanItsSectionKeepsItsHolesInEveryLevel) {
  for (const bool highRes : {false, true}) {
    Project p;
    p.options.HighResTextures = highRes;
    TModeloPart* part = p.Section("Body", 1, TModeloPart::Masked, 32);
    const Bitmap source = BlockMaskedPicture(128);
    p.Texture("Body", part, source);
    const std::string utx = p.Compile();
    if (highRes && !test::GameCheckScript().empty()) {
      const test::GameCheckResult judged = test::RunGameCheck({utx});
      EXPECT_EQ(judged.Code, 0) << judged.Out;
    }
    TUTPackage package(utx);
    auto* object = ReadTexture(package);
    const Bitmap* top = object->GetMip(0);
    ASSERT_EQ(top->Width(), 32);
    int holes = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool hole = source.Index(x * 4, y * 4) == 0;
        holes += hole;
        ASSERT_EQ(top->Index(x, y) == 0, hole) << highRes << " at " << x << "," << y;
        // The masking colour is not what the texels beside the holes show.
        if (!hole) {
          EXPECT_NE(top->Colors()[top->Index(x, y)], (Rgb{255, 0, 255}));
        }
      }
    EXPECT_EQ(holes, 12 * 16) << highRes;  // 12 of the 64 blocks: 18.75 % of the picture
    ASSERT_EQ(object->HasComp, highRes);
    // Level by level, the compressed chain is transparent exactly where the palettized level
    // has index 0.
    for (int k = 0; highRes && k < object->CompressedMipCount(); ++k) {
      const UTMipLevel* level = object->GetCompressedMipLevel(k);
      const int palettized = k - 2;  // the chain starts at 128, the palettized levels at 32
      if (palettized < 0) continue;
      const Bitmap* mip = object->GetMip(palettized);
      ASSERT_EQ(mip->Width(), level->Width) << k;
      for (int y = 0; y < mip->Height(); ++y)
        for (int x = 0; x < mip->Width(); ++x)
          ASSERT_EQ(level->Alpha[static_cast<size_t>(y) * level->Width + x] == 0,
                    mip->Index(x, y) == 0)
              << "level " << k << " at " << x << "," << y;
    }
    object->ReleaseObject();
  }
}

TEST(CompileHighRes, OnlyAPictureWithHolesGetsAChainWithAlpha) {
  Bitmap noHoles = BlockMaskedPicture(128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      if (noHoles.Index(x, y) == 0) noHoles.SetIndex(x, y, 7);
  struct Case {
    const char* What;
    Bitmap Picture;
    int Format;
  } cases[] = {
      {"24-bit", test::PlasmaPicture(128, 2), 3},
      {"8-bit without index 0", noHoles, 3},
      {"8-bit with holes", BlockMaskedPicture(128), 7},
  };
  for (const Case& c : cases) {
    Project p;
    p.options.HighResTextures = true;
    p.Texture("Body", p.Section("Body", 1, TModeloPart::Masked, 32), c.Picture);
    TUTPackage package(p.Compile());
    auto* object = ReadTexture(package);
    EXPECT_EQ(object->CompFormat, c.Format) << c.What;
    const UTMipLevel* top = object->GetCompressedMipLevel(0);
    const bool anyTransparent =
        std::find(top->Alpha.begin(), top->Alpha.end(), 0) != top->Alpha.end();
    EXPECT_EQ(anyTransparent, c.Format == 7) << c.What;
    object->ReleaseObject();
  }
}

}  // namespace
}  // namespace korvane
