// Projects that load but are out of the ordinary: each either compiles into files the game
// reads right (checked with the package library and with an independent strict reader) or
// is refused with a message naming the cause, before any file is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "compiler/compile_fixture.h"
#include "compiler/power_of_two.h"
#include "compiler/umod_sources.h"
#include "image/image_io.h"
#include "platform/commit_journal.h"
#include "platform/files.h"
#include "project/compiled_files.h"
#include "support/strict_reader.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_properties.h"
#include "unrealpackage/ut_texture_objects.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using test::CompileFixture;

// These names come from the strict reader, not from the package library, so a mistake shared by
// the library's writing and reading cannot hide here.
std::vector<std::string> StrictNames(const std::string& utx) {
  std::vector<std::string> out;
  for (const auto& n : test::StrictPackageNames(test::ReadFileBytes(utx))) out.push_back(n.Name);
  return out;
}

// Every texture export of the package, read back with the package library.
struct ReadTexture {
  std::string Name;
  int USize, VSize, UBits, VBits;
  std::vector<const Bitmap*> Mips;
};

// Opens a compiled package and hands out its textures by export name. The package is a member, so
// keep the ReadBack alive while using a texture or a mip taken from it.
class ReadBack {
 public:
  // The comma expression registers the reader classes before the package is constructed, then
  // yields utx as the constructor's argument. A call in the constructor's body would come too
  // late, after the member is built.
  explicit ReadBack(const std::string& utx) : package_((RegisterReaderClasses(), utx)) {}
  // Returns null when the name has no Texture export or its instance is of another class, which is
  // why callers assert on the result. A texture that is found has been read, and the caller ends
  // its use with ReleaseObject.
  TUTObjectClassTexture* Texture(const std::string& name) {
    int32_t index = package_.FindExport(name, "Texture");
    if (index < 0) return nullptr;
    auto* t = dynamic_cast<TUTObjectClassTexture*>(package_.GetExport(index)->GetInstance());
    if (t) t->ReadObject(true);
    return t;
  }
  TUTPackage& Package() { return package_; }

 private:
  TUTPackage package_;
};

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

// Takes the longest allowed name through a whole compile: 4 characters of skin code, 1 of section
// number and 58 of face make 63. Both readers must then find it unshortened.
TEST(CompileOdd, NamesOfTheGamesLimitReadBackEverywhere) {
  CompileFixture f;
  // One palette per skin together with an 8-bit picture brings in a palette named after the
  // texture, whose name would grow past 63 if it were only extended.
  f.options.ReducePalettes = PaletteMode::OnePerSkin;
  const std::string face = Repeat('f', 58);  // abcd + 1 + face: 63 characters
  Bitmap paletted(16, 16, PixelFormat::Bits8);
  paletted.Colors() = Palette(256, Rgb{1, 2, 3});
  f.TextureOf(f.Skin("abcd"), face, paletted);
  CompiledFiles files = WritePackageFiles(f.Request());
  const std::string name = "abcd1" + face;
  ASSERT_EQ(name.size(), 63u);
  auto names = StrictNames(files.Utx);
  EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
  // The palette named after a paletted texture would pass the limit: it is shortened.
  for (const auto& n : names) EXPECT_LE(n.size(), 63u) << n;
  ReadBack back(files.Utx);
  auto* texture = back.Texture(name);
  ASSERT_TRUE(texture);
  // Zero trailing bytes means that the reader used up the whole object, so the long name did not
  // shift anything stored after it.
  EXPECT_EQ(texture->TrailingBytes, 0);
  texture->ReleaseObject();
}

// One character past the limit, reached in two ways: a 59-character face after abcd1, and a skin
// code that is too long by itself, for which the message names the code and not the texture.
TEST(CompileOdd, NamesAboveTheLimitAreRefusedBeforeWriting) {
  struct Case {
    std::string SkinCode, Face, Expected;
  };
  const Case cases[] = {
      {"abcd", Repeat('f', 59),
       "The texture name \"abcd1" + Repeat('f', 59) +
           "\" has 64 characters; the game reads names of at most 63 "
           "characters."},
      {Repeat('s', 64), "",
       "The skin code \"" + Repeat('s', 64) +
           "\" has 64 characters; the game reads names of at "
           "most 63 characters."},
  };
  for (const auto& c : cases) {
    CompileFixture f;
    f.Texture(f.Skin(c.SkinCode), c.Face, 1);
    // The earlier output stands in for a previous compile. Its text must survive and no INT file
    // may appear, which shows that the check runs before the first write.
    test::WriteFileText(f.File(".utx"), "old");
    try {
      CompileProject(f.Request(), CompileTarget::Files);
      // ADD_FAILURE records the failure and lets the loop go on to the next case, where FAIL would
      // leave the test.
      ADD_FAILURE() << "compiled " << c.SkinCode << c.Face;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.Expected);
    }
    EXPECT_EQ(test::ReadFileText(f.File(".utx")), "old");
    EXPECT_FALSE(fs::exists(f.File(".int")));
  }
}

// Each refusal names one cause. The first name holds both a dot and a blank, and the message
// reports the dot, the earlier of the two. The last name follows the character rule but has 1 + 63
// = 64 characters.
TEST(CompileOdd, PackageNamesTheGameCannotUseAreRefused) {
  const std::string rule =
      " The game accepts only letters, digits and \"_\" in a package name, starting with a letter.";
  struct Case {
    std::string Name, Expected;
  };
  const Case cases[] = {
      {"rgrSkins.v2 b", "The package name \"rgrSkins.v2 b\" holds \".\"." + rule},
      {"rgrSkins v2", "The package name \"rgrSkins v2\" holds a blank." + rule},
      {"1rgrSkins", "The package name \"1rgrSkins\" starts with \"1\"." + rule},
      {"rgrSkins-x", "The package name \"rgrSkins-x\" holds \"-\"." + rule},
      {"s" + Repeat('k', 63),
       "The package name \"s" + Repeat('k', 63) +
           "\" has 64 characters; the game reads names of at most 63 characters."},
  };
  for (const auto& c : cases) {
    CompileFixture f;
    // The fixture builds the project's .kvr path from this name, so setting it before Request() is
    // what gives the compile its package name.
    f.ProjectName = c.Name;
    f.Texture(f.Skin("abcd"), "", 1);
    try {
      CompileProject(f.Request(), CompileTarget::Files);
      ADD_FAILURE() << "compiled " << c.Name;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.Expected);
    }
    EXPECT_TRUE(f.dialogs.Messages().empty()) << "refused before the completeness question";
    EXPECT_FALSE(fs::exists(f.File(".utx")));
  }
  // The accepted side of the limit: the 13 characters of soldierSkins_ and 50 more make exactly
  // 63.
  CompileFixture ok;
  ok.ProjectName = "soldierSkins_" + Repeat('x', 50);
  ok.Texture(ok.Skin("abcd"), "", 1);
  EXPECT_EQ(CompileProject(ok.Request(), CompileTarget::Umod), CompileOutcome::Compiled);
  // A long package name gives UMOD entry names past 63 characters: the directory must still
  // read with compact-index lengths.
  auto entries = test::StrictUmodDirectory(test::ReadFileBytes(ok.File(".umod")));
  // Without a read-me or a bitmap the directory has four entries, the package at index 2 and the
  // INT file at 3. The package's entry name is 9 + 63 + 4 = 76 characters long.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[2].Name, "Textures\\" + ok.ProjectName + ".utx");
  EXPECT_EQ(entries[3].Name, "System\\" + ok.ProjectName + ".int");
  // The directory's size for the package is held against the file on disk, so a wrongly read name
  // length before it would show here too.
  EXPECT_EQ(static_cast<size_t>(entries[2].Size), fs::file_size(ok.File(".utx")));
}

// Only the last parenthesised group is the code: Red (Fox) (abcd) gives abcd, and the rest of the
// caption, with its own parentheses, becomes the description of the default texture.
TEST(CompileOdd, SkinCodeIsTheCaptionsLastGroup) {
  CompileFixture f;
  f.Texture(f.SkinCaptioned("Red (Fox) (abcd)"), "", 1);
  CompiledFiles files = WritePackageFiles(f.Request());
  auto names = StrictNames(files.Utx);
  EXPECT_NE(std::find(names.begin(), names.end(), "abcd1"), names.end());
  EXPECT_EQ(
      test::ReadFileText(files.Int),
      "[Public]\r\nObject=(Name=soldierSkins_x.abcd1,Class=Texture,Description=\"Red (Fox)\")\r\n");
}

// Covers both sources of a description: the default texture takes the skin's caption without its
// code, and a face takes its own Description without the team tag. Quotes are replaced in each.
TEST(CompileOdd, QuotesInDescriptionsBecomeSingleQuotesWithANote) {
  CompileFixture f;
  TreeNode* skin = f.SkinCaptioned("The \"Fox\" (abcd)");
  f.Texture(skin, "", 1);
  f.Texture(skin, "big", 2)->Description = "<Red Team>Big \"Head\"";
  EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Files), CompileOutcome::Compiled);
  // The whole file is compared, so the CRLF line ends and the order of the entries are fixed as
  // well.
  EXPECT_EQ(test::ReadFileText(f.File(".int")),
            "[Public]\r\n"
            "Object=(Name=soldierSkins_x.abcd1,Class=Texture,Description=\"The 'Fox'\")\r\n"
            "Object=(Name=soldierSkins_x.abcd1big,Class=Texture,Description=\"Big 'Head'\")\r\n");
  // The notes follow the file list in the closing message, one for each changed description in
  // texture order, and quote the text as typed beside the text as written.
  EXPECT_EQ(f.dialogs.Messages().back().Text,
            "Project compiled!\r\n\r\nFiles written in " + f.dir.Path().string() +
                ":\r\nsoldierSkins_x.utx\r\nsoldierSkins_x.int\r\n"
                "\r\nThe description The \"Fox\" of abcd1 holds a double quote, which the game "
                "reads as the end of the text; "
                "it is written as The 'Fox' in the INT file."
                "\r\nThe description Big \"Head\" of abcd1big holds a double quote, which the game "
                "reads as the end of the "
                "text; it is written as Big 'Head' in the INT file.");
}

// Each side goes to its nearest power of two: 200 to 256, 100 to 128 and 40 to 32. The 48 lies
// midway between 32 and 64 and goes up to 64.
TEST(CompileOdd, SizesThatAreNotPowersOfTwoAreResampled) {
  struct Case {
    int SectionW, SectionH;
    uint32_t Flags;
    int PictureW, PictureH;
    int WantW, WantH;
  };
  // The second case is resampled although its section is marked CannotResample. The picture
  // already has the section's size, so it is the section itself that has no usable size.
  const Case cases[] = {
      {200, 100, 0, 16, 16, 256, 128},                        // the section's own size is not one
      {48, 40, TModeloPart::CannotResample, 48, 40, 64, 32},  // neither is: the nearest powers
  };
  for (const auto& c : cases) {
    CompileFixture f(c.Flags);
    // The tree's section node is given a pointer to this same part, so the size set here is the
    // one the compile sees.
    f.model.Parts[0].Part->Width = c.SectionW;
    f.model.Parts[0].Part->Height = c.SectionH;
    f.TextureOf(f.Skin("abcd"), "", test::Picture(c.PictureW, c.PictureH, 3));
    EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Files), CompileOutcome::Compiled);
    EXPECT_NE(
        f.dialogs.Messages().back().Text.find("it was resampled to " + std::to_string(c.WantW) +
                                              "x" + std::to_string(c.WantH) + "."),
        std::string::npos)
        << f.dialogs.Messages().back().Text;
    ReadBack back(f.File(".utx"));
    auto* t = back.Texture("abcd1");
    ASSERT_TRUE(t);
    TUTPropertyList& p = t->GetProperties();
    EXPECT_EQ(p.GetPropertyValueOrZero("USize").AsInteger(), c.WantW);
    EXPECT_EQ(p.GetPropertyValueOrZero("VSize").AsInteger(), c.WantH);
    // UBits and VBits are the base-two logarithms of the sides and must agree with USize and
    // VSize: for 256x128 they are 8 and 7.
    EXPECT_EQ(1 << p.GetPropertyValueOrZero("UBits").AsInteger(), c.WantW);
    EXPECT_EQ(1 << p.GetPropertyValueOrZero("VBits").AsInteger(), c.WantH);
    t->ReleaseObject();
  }
}

// For such a section a wrong size has two outcomes. With both sides powers of two the picture is
// kept, after a warning and with a closing note; with either side not one, the compile is refused.
TEST(CompileOdd, AWrongSizeInASectionThatMayNotBeResampledIsKeptOnlyAtPowersOfTwo) {
  // Despite the variable's name, this is the text of the warning shown when the texture is kept.
  // Refused cases are compared with their own Outcome.
  const std::string refusal =
      "A texture on section \"Body\" does not have the right size (16x16) and its marked as No "
      "Resizable in the "
      "model.\r\nPlease remove the texture, resize it and load again.";
  struct Case {
    int PictureW, PictureH;
    const char* Outcome;  // the closing note, or the refusal
  } cases[] = {
      {32, 8,
       "The texture abcd1 is 32x8, not the 16x16 of its section, which may not be resampled: it "
       "was kept at 32x8."},
      {128, 128,
       "The texture abcd1 is 128x128, not the 16x16 of its section, which may not be resampled: it "
       "was kept at "
       "128x128."},
      {48, 40,
       "The texture abcd1 (Skin abcd (abcd) / Body / < Default > ()) is 48x40: the game needs "
       "sides that are powers "
       "of two, and its section is marked as No Resizable in the model, so it cannot be resampled. "
       "Resize the "
       "picture to 16x16 and load it again."},
      {16, 24,
       "The texture abcd1 (Skin abcd (abcd) / Body / < Default > ()) is 16x24: the game needs "
       "sides that are powers "
       "of two, and its section is marked as No Resizable in the model, so it cannot be resampled. "
       "Resize the "
       "picture to 16x16 and load it again."},
  };
  for (const Case& c : cases) {
    CompileFixture f(TModeloPart::CannotResample);
    f.TextureOf(f.Skin("abcd"), "", test::Picture(c.PictureW, c.PictureH, 3));
    // Both sides count: 32x8 passes although it is not square, while 16x24 fails on its height
    // alone.
    const bool kept = IsPowerOfTwo(c.PictureW) && IsPowerOfTwo(c.PictureH);
    if (!kept) {
      try {
        CompileProject(f.Request(), CompileTarget::Files);
        ADD_FAILURE() << "compiled " << c.PictureW << "x" << c.PictureH;
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.Outcome);
      }
      EXPECT_FALSE(fs::exists(f.File(".utx")));
      EXPECT_FALSE(fs::exists(f.File(".int")));
      continue;
    }
    EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Files), CompileOutcome::Compiled);
    const auto messages = f.dialogs.Messages();
    // Exactly two messages are expected, the warning first and the closing message last.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Title, "WARNING");
    EXPECT_EQ(messages[0].Icon, MsgIcon::Warning);
    EXPECT_EQ(messages[0].Text, refusal);
    // The leading line break requires the note to begin a line of its own in the closing message.
    EXPECT_NE(messages[1].Text.find(std::string("\r\n") + c.Outcome), std::string::npos)
        << messages[1].Text;
    ReadBack back(f.File(".utx"));
    auto* t = back.Texture("abcd1");
    ASSERT_TRUE(t);
    TUTPropertyList& p = t->GetProperties();
    EXPECT_EQ(p.GetPropertyValueOrZero("USize").AsInteger(), c.PictureW);
    EXPECT_EQ(p.GetPropertyValueOrZero("VSize").AsInteger(), c.PictureH);
    t->ReleaseObject();
  }
}

// Names can meet in two ways: a team pattern without skin or section gives two sections the same
// name, and two faces become equal once dropped characters and letter case are gone, as dr.who and
// drwho do.
TEST(CompileOdd, TexturesThatWouldShareANameAreRefusedNamingBoth) {
  struct Case {
    const char* Pattern;  // the second section's team pattern
    const char* FirstId;
    const char* SecondId;
    bool SecondSection;
    const char* Message;
  } cases[] = {
      {"T_cow_%TEAM%", "t_0", "t_0", true,
       "The textures Skin abcd (abcd) / Body / <Red Team>t_0 (t_0) and Skin abcd (abcd) / Legs / "
       "<Red Team>t_0 "
       "(t_0) would both be named T_cow_0 in the package"},
      {"%SKIN%%SECTION%T_%TEAM%", "t_0", "t_0", true, nullptr},
      {nullptr, "dr.who", "drwho", false,
       "The textures Skin abcd (abcd) / Body / <Red Team>dr.who (dr.who) and Skin abcd (abcd) / "
       "Body / <Red "
       "Team>drwho (drwho) would both be named abcd1drwho in the package"},
      {nullptr, "Big", "big", false, "would both be named abcd1big in the package"},
  };
  for (const Case& c : cases) {
    CompileFixture f;
    TModeloPart& body = *f.model.Parts[0].Part;
    if (c.SecondSection) {
      body.FormatTeamNoFace = "T_cow_%TEAM%";
      auto legs = std::make_unique<TModeloPart>();
      // Assign copies Body's settings, its T_cow_ pattern included, so the section number and the
      // pattern have to be set after it.
      legs->Assign(body);
      legs->Flags = 2;
      legs->FormatTeamNoFace = c.Pattern;
      f.model.Parts.push_back({"Legs", std::move(legs)});
    }
    TreeNode* skin = f.Skin("abcd");
    f.Texture(skin, c.FirstId, 1);
    if (c.SecondSection) {
      // Body was added with the skin, which makes Legs Child(1). The fixture's Texture reaches
      // only Child(0), so the second texture is built by hand.
      f.tree.AddSection(skin, "Legs", f.model.Parts[1].Part.get());
      auto t = std::make_unique<TObjetoTextura>();
      t->Identifier = c.SecondId;
      t->Description = std::string("<Red Team>") + c.SecondId;
      t->Image = std::make_unique<Bitmap>(test::Picture(16, 16, 2));
      f.tree.AddTexture(skin->Child(1), std::move(t));
    } else {
      f.Texture(skin, c.SecondId, 2);
    }
    if (!c.Message) {
      EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Files), CompileOutcome::Compiled);
      continue;
    }
    try {
      CompileProject(f.Request(), CompileTarget::Files);
      ADD_FAILURE() << "compiled " << c.FirstId << " and " << c.SecondId;
    } catch (const std::runtime_error& e) {
      // A substring is searched for because the Big and big case gives only the end of the
      // message.
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(f.File(".utx")));
    EXPECT_FALSE(fs::exists(f.File(".int")));
  }
}

// One skin holds both kinds of masked texture: the 24-bit one must not use index 0 in any level,
// while the 8-bit one must have it exactly where its source did.
TEST(CompileOdd, MaskedTexturesHaveHolesOnlyWhereTheMaskIs) {
  // A 24-bit picture has no masking colour: no pixel may become index 0. Dark pixels near
  // the palette's first entry are what used to land there.
  CompileFixture f(TModeloPart::Masked);
  Bitmap picture(16, 16, PixelFormat::Bits24);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      picture.SetPixel(x, y,
                       Rgb{static_cast<uint8_t>((x * y) % 7), static_cast<uint8_t>(x * 15),
                           static_cast<uint8_t>(y)});
  TreeNode* skin = f.Skin("abcd");
  f.TextureOf(skin, "", picture);
  // A paletted picture: its index 0 pixels (the left column) are the mask.
  Bitmap paletted(16, 16, PixelFormat::Bits8);
  Palette colours(256);
  // No two entries are alike, since red counts up while green counts down. A pixel that reads back
  // as index 0 therefore cannot be explained by a second entry of the same colour.
  for (int i = 0; i < 256; ++i)
    colours[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9};
  paletted.Colors() = colours;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      paletted.SetIndex(x, y, static_cast<uint8_t>(x == 0 ? 0 : 1 + (x + y) % 3));
  // The identifier t_0 selects the team pattern, so this texture is named abcd1T_0 beside the
  // plain abcd1.
  f.TextureOf(skin, "t_0", paletted);
  CompiledFiles files = WritePackageFiles(f.Request());
  ReadBack back(files.Utx);
  auto* plain = back.Texture("abcd1");
  ASSERT_TRUE(plain);
  // The smaller levels are checked too, because each reduction chooses palette indices anew and
  // could bring index 0 back.
  for (int k = 0; k < plain->MipCount(); ++k) {
    const Bitmap* mip = plain->GetMip(k);
    for (int y = 0; y < mip->Height(); ++y)
      for (int x = 0; x < mip->Width(); ++x)
        ASSERT_NE(mip->Index(x, y), 0) << k << " " << x << "," << y;
  }
  plain->ReleaseObject();
  auto* masked = back.Texture("abcd1T_0");
  ASSERT_TRUE(masked);
  // Only the largest level is compared, as the expected column x == 0 is known there pixel by
  // pixel.
  const Bitmap* top = masked->GetMip(0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(top->Index(x, y) == 0, x == 0) << x << "," << y;
  masked->ReleaseObject();
}

// File names on Linux differ by case, so a plain write would leave rgrskinsi.utx beside
// rgrSkinsI.utx. The install must match names without regard to case, and use the existing
// lower-case system folder.
TEST(CompileOdd, InstallReplacesAFileSpelledInAnotherCase) {
  CompileFixture f;
  f.ProjectName = "rgrSkinsI";
  f.Texture(f.Skin("abcd"), "", 1);
  fs::create_directories(f.dir.Path() / "game" / "Textures");
  fs::create_directories(f.dir.Path() / "game" / "system");
  test::WriteFileText(f.dir.File("game/Textures/rgrskinsi.utx"), "stale");
  test::WriteFileText(f.dir.File("game/system/RGRSKINSI.int"), "stale");
  EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Install), CompileOutcome::Compiled);
  std::vector<std::string> textures, system;
  for (const auto& e : fs::directory_iterator(f.dir.Path() / "game" / "Textures"))
    textures.push_back(e.path().filename());
  for (const auto& e : fs::directory_iterator(f.dir.Path() / "game" / "system"))
    system.push_back(e.path().filename());
  // Comparing the whole listing proves two things at once: the stale spelling is gone, and the new
  // file bears the project's own spelling.
  EXPECT_EQ(textures, std::vector<std::string>{"rgrSkinsI.utx"});
  EXPECT_EQ(system, std::vector<std::string>{"rgrSkinsI.int"});
  EXPECT_EQ(test::ReadFileBytes(f.dir.File("game/Textures/rgrSkinsI.utx")),
            test::ReadFileBytes(f.File(".utx")));
}

// A link whose target lies in the game folder is kept and written through. Any other link is
// replaced by a regular file, and its target keeps its contents.
TEST(CompileOdd, InstallWritesThroughALinkOnlyWhenItPointsInsideTheGameFolder) {
  struct Case {
    const char* Where;  // the link's target, relative to the test folder
    bool KeepsLink;
  };
  // The third path begins with the game folder but leaves it through "..", so comparing the text
  // of the path is not enough; it has to be resolved first.
  const Case cases[] = {
      {"elsewhere/kept.utx", false},
      {"game/Store/kept.utx", true},
      {"game/../elsewhere/kept.utx", false},
  };
  for (const Case& c : cases) {
    CompileFixture f;
    f.Texture(f.Skin("abcd"), "", 1);
    fs::create_directories(f.dir.Path() / "game" / "Textures");
    fs::create_directories(f.dir.Path() / "game" / "System");
    fs::create_directories(f.dir.Path() / "game" / "Store");
    fs::create_directories(f.dir.Path() / "elsewhere");
    const fs::path outside = f.dir.Path() / c.Where;
    test::WriteFileText(outside, "someone's file");
    const fs::path link = f.dir.Path() / "game" / "Textures" / "soldierSkins_x.utx";
    fs::create_symlink(outside, link);
    EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Install), CompileOutcome::Compiled)
        << c.Where;
    const auto compiled = test::ReadFileBytes(f.File(".utx"));
    EXPECT_EQ(fs::is_symlink(link), c.KeepsLink) << c.Where;
    // Reading through the link path must give the compiled bytes in both outcomes, whether it is
    // still a link or has become a file.
    EXPECT_EQ(test::ReadFileBytes(link), compiled) << c.Where;
    if (c.KeepsLink)
      EXPECT_EQ(test::ReadFileBytes(outside), compiled) << c.Where;
    else
      EXPECT_EQ(test::ReadFileText(outside), "someone's file") << c.Where;
  }
}

// Stops the commit after its first rename, when the new package is in place beside the old INT
// file, and then has the recovery finish the set from the journal.
TEST(CompileOdd, ACompileKilledBetweenItsRenamesIsCompletedAndItsLeftoversCleared) {
  struct Killed {};  // not a std::exception: the commit stops as a kill stops it
  CompileFixture f;
  f.Texture(f.Skin("abcd"), "", 1);
  test::WriteFileText(f.File(".utx"), "old utx");
  test::WriteFileText(f.File(".int"), "old int");
  // A leftover has the form of a dot, the output's name, .tmp- and a suffix. This one is for the
  // UMOD, which a compile to Files does not write, yet it must be cleared as well.
  const std::string stale = f.dir.File(".soldierSkins_x.umod.tmp-0123456789ab");
  {
    // The hook is called with the number of renames done so far; throwing at 1 leaves the second
    // one undone.
    files::AfterJournalledRename = [](size_t renamed) {
      if (renamed == 1) throw Killed{};
    };
    EXPECT_THROW(WritePackageFiles(f.Request()), Killed);
    // The hook is shared by the whole process. Left set, it would also stop later commits, in this
    // test and in those after it.
    files::AfterJournalledRename = nullptr;
  }
  test::WriteFileText(stale, "left by a kill");
  EXPECT_EQ(test::ReadFileText(f.File(".int")), "old int");
  EXPECT_NE(test::ReadFileText(f.File(".utx")), "old utx");
  // What the next compile or open of the project does first.
  FinishInterruptedCompile(f.File(".kvr"));
  // A result of 0 from rfind with position 0 means that the text starts with [Public], so the new
  // INT file has replaced the old one.
  EXPECT_EQ(test::ReadFileText(f.File(".int")).rfind("[Public]", 0), 0u);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(f.dir.Path()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // The full listing shows that the journal and the temporary files are gone. The .kvr does not
  // appear because the test only passes its path and never creates it.
  EXPECT_EQ(left, (std::vector<std::string>{"soldierSkins_x.int", "soldierSkins_x.utx"}));
  // And a compile clears them itself.
  test::WriteFileText(stale, "left by a kill");
  EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Files), CompileOutcome::Compiled);
  EXPECT_FALSE(fs::exists(stale));
}

// Output files are replaced as a set: when one cannot be written, those before it keep their old
// contents.
TEST(CompileOdd, AFailedWriteLeavesTheEarlierFilesTogether) {
  // The second file of each set cannot be written (a folder holds its name): the first must
  // not have been replaced, and no temporary file may stay.
  struct Case {
    CompileTarget Target;
    std::string Blocked;  // the name made a folder
    std::vector<std::string> Untouched;
  };
  // Blocked is the last file of each set, so the files in Untouched are the ones that a
  // file-by-file replacement would already have changed.
  const Case cases[] = {
      {CompileTarget::Files, "soldierSkins_x.int", {"soldierSkins_x.utx"}},
      {CompileTarget::Umod, "soldierSkins_x.umod", {"soldierSkins_x.utx", "soldierSkins_x.int"}},
      {CompileTarget::Install,
       "game/System/soldierSkins_x.int",
       {"game/Textures/soldierSkins_x.utx"}},
  };
  for (const auto& c : cases) {
    CompileFixture f;
    f.Texture(f.Skin("abcd"), "", 1);
    fs::create_directories(f.dir.Path() / "game" / "Textures");
    fs::create_directories(f.dir.Path() / "game" / "System");
    for (const auto& name : c.Untouched) test::WriteFileText(f.dir.File(name), "old " + name);
    fs::create_directories(f.dir.Path() / c.Blocked);
    // A failed install is reported as an outcome with a warning, while a failure in the project's
    // folder is thrown as FileError.
    if (c.Target == CompileTarget::Install) {
      EXPECT_EQ(CompileProject(f.Request(), CompileTarget::Install), CompileOutcome::NotInstalled);
      EXPECT_EQ(f.dialogs.Messages().back().Icon, MsgIcon::Warning);
    } else {
      EXPECT_THROW(CompileProject(f.Request(), c.Target), FileError);
    }
    for (const auto& name : c.Untouched)
      EXPECT_EQ(test::ReadFileText(f.dir.File(name)), "old " + name);
    // The search goes through subfolders as well, because an install prepares its files in the
    // game's folders.
    for (const auto& e : fs::recursive_directory_iterator(f.dir.Path()))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A read-me or bitmap is packed when it lies in the project's folder or was picked in the dialog,
// and its contents must fit its kind. The cases pass or break one of these rules at a time.
TEST(CompileOdd, UmodPacksOnlyTheProjectsOwnReadmeAndBitmap) {
  using test::CompileFixture;
  // A real BMP is encoded in memory because the compiler looks at the contents: readme.bmp, which
  // has the right extension but holds plain text, is refused.
  const std::string bmp = [] {
    Bitmap b(4, 2, PixelFormat::Bits24);
    auto bytes = EncodeBmp(b);
    return std::string(bytes.begin(), bytes.end());
  }();
  struct Case {
    std::string Readme, Bitmap;  // as stored in the project
    bool Chosen;                 // the outside file was picked in the dialog
    std::string Refusal;         // empty: packed
  };
  // A second temporary folder, outside the one each fixture makes. The ../ case relies on both
  // having the same parent folder.
  test::TempDir outside;
  test::WriteFileText(outside.File("secret.txt"), "secret");
  const std::string secret = outside.File("secret.txt");
  // The second and third cases name the same outside file and differ only in Chosen, so the choice
  // in the dialog alone decides. The first stores its path with a backslash and must still find
  // docs/ReadMe.txt.
  const Case cases[] = {
      {"docs\\ReadMe.txt", "logo.bmp", false, ""},
      {secret, "", true, ""},
      {secret, "", false,
       "The UMOD read-me \"" + secret +
           "\" is not inside the project's folder (%F). Only files there, or files chosen "
           "with the field's browse button, are packed."},
      {"../" + std::filesystem::path(outside.Path()).filename().string() + "/secret.txt", "", false,
       "not inside"},
      {"", "readme.bmp", false, "is not a BMP picture"},
      {"logo.bmp", "", false, "is not a text file (.txt, .htm or .html)."},
      {"binary.txt", "", false, "is not a text file: it holds binary data."},
      {"missing.txt", "", false, "does not exist."},
  };
  for (const auto& c : cases) {
    CompileFixture f;
    f.Texture(f.Skin("abcd"), "", 1);
    std::filesystem::create_directories(f.dir.Path() / "docs");
    test::WriteFileText(f.dir.File("docs/ReadMe.txt"), "Read me");
    test::WriteFileText(f.dir.File("readme.bmp"), "Read me");
    // The explicit length of 3 keeps the zero byte, which makes this binary data; without it the
    // string would end after the first letter.
    test::WriteFileText(f.dir.File("binary.txt"), std::string("a\0b", 3));
    test::WriteFileText(f.dir.File("logo.bmp"), bmp);
    f.options.UmodReadme = c.Readme;
    f.options.UmodBitmap = c.Bitmap;
    CompileRequest request = f.Request();
    if (c.Chosen) request.ChosenFiles = {secret};
    if (!c.Refusal.empty()) {
      try {
        CompileProject(request, CompileTarget::Umod);
        ADD_FAILURE() << c.Readme << c.Bitmap;
      } catch (const std::runtime_error& e) {
        std::string want = c.Refusal;
        // The table is built before a case has its folder, so %F stands for the path and is filled
        // in here.
        if (auto at = want.find("%F"); at != std::string::npos)
          want.replace(at, 2, f.dir.Path().string());
        EXPECT_NE(std::string(e.what()).find(want), std::string::npos) << e.what();
      }
      EXPECT_FALSE(std::filesystem::exists(f.File(".umod")));
      continue;
    }
    EXPECT_EQ(CompileProject(request, CompileTarget::Umod), CompileOutcome::Compiled);
    auto entries = test::StrictUmodDirectory(test::ReadFileBytes(f.File(".umod")));
    const std::string text = f.dialogs.Messages().back().Text;
    if (c.Chosen) {
      // The read-me and the bitmap come after the four usual entries: the read-me alone makes
      // five, both make six. They are packed under names made from the package name, not under
      // their own.
      ASSERT_EQ(entries.size(), 5u);
      EXPECT_EQ(entries[4].Name, "Help\\soldierSkins_x_readme.txt");
      EXPECT_NE(text.find("\r\nHelp\\soldierSkins_x_readme.txt (from " + secret + ")"),
                std::string::npos)
          << text;
    } else {
      ASSERT_EQ(entries.size(), 6u);
      EXPECT_EQ(entries[5].Name, "Help\\soldierSkins_x.bmp");
      EXPECT_NE(
          text.find("\r\nHelp\\soldierSkins_x_readme.txt (from " + f.dir.File("docs/ReadMe.txt") +
                    ")\r\n"
                    "Help\\soldierSkins_x.bmp (from " +
                    f.dir.File("logo.bmp") + ")"),
          std::string::npos)
          << text;
    }
  }
  // A file inside the project's folder is stored relative to it, so secret.txt loses the folder
  // part; a path elsewhere stays as it is. The folder is passed with its closing slash.
  EXPECT_EQ(StoredUmodPath(outside.File("secret.txt"), outside.Path().string() + "/"),
            "secret.txt");
  EXPECT_EQ(StoredUmodPath("/elsewhere/a.txt", outside.Path().string() + "/"), "/elsewhere/a.txt");
}

}  // namespace
}  // namespace korvane
