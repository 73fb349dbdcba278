// korvane-cli package mesh and package textures, run as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/image_io.h"
#include "support/cli_runner.h"
#include "support/package/mesh_builder.h"
#include "support/package/package_builder.h"
#include "support/temp_dir.h"
#include "unrealpackage/compact_index.h"

namespace korvane {
namespace {

using test::CliResult;
using test::PackageBuilder;
using test::PropertyListWriter;
using test::RunCli;
using test::TempDir;

// A classic Mesh: 4 vertices in 2 frames, 1 triangle, two texture slots (none and
// `texture`) and two sequences.
test::MeshShape ModelMesh(int32_t texture) {
  test::MeshShape s;
  s.Class = test::MeshClass::Mesh;
  // The vertices of all frames are stored in one list, so its length must be FrameVertexCount
  // times FrameCount: 2 x 2 = 4.
  s.Vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  UTMeshTriangle t;
  t.VertexIndex[1] = 1;
  t.VertexIndex[2] = 2;
  // Slot 1 is the caller's texture; slot 0 holds reference 0, which stands for none. The masked
  // test relies on this triangle drawing the texture passed in.
  t.TextureIndex = 1;
  s.Triangles = {t};
  // Each entry gives the name, first frame, number of frames and rate, in the order the mesh
  // command prints them.
  s.Sequences = {{"Still", 0, 1, 1.0f}, {"Wave", 1, 1, 15.5f}};
  s.Textures = {0, texture};
  s.FrameVertexCount = 2;
  s.FrameCount = 2;
  return s;
}

std::vector<uint8_t> PaletteData(PackageBuilder& b) {
  ByteWriter w;
  w.WriteBytes(PropertyListWriter(b).End().Bytes());
  // The palette's length is stored as a compact index, followed by four bytes for each colour.
  // Entry i is (i, 0, 255 - i), so a pixel's colour shows which index it came from: index 5 reads
  // as (5, 0, 250).
  WriteCompactIndex(w, 256);
  for (int i = 0; i < 256; ++i) {
    w.WriteByte(static_cast<uint8_t>(i));
    w.WriteByte(0);
    w.WriteByte(static_cast<uint8_t>(255 - i));
    w.WriteByte(255);
  }
  return w.Take();
}

// Texture data: properties, then one level of width x height with the given pixels.
std::vector<uint8_t> TextureData(const std::vector<uint8_t>& props, int32_t width, int32_t height,
                                 const std::vector<uint8_t>& pixels, int32_t serialOffset) {
  ByteWriter w;
  w.WriteBytes(props);
  w.WriteByte(1);
  // Remembers where the level's end offset belongs. The value is not known until the pixels are
  // written, so a zero holds its place.
  const size_t end = w.Size();
  w.WriteInt32(0);
  WriteCompactIndex(w, static_cast<int32_t>(pixels.size()));
  w.WriteBytes(pixels);
  // The stored end is a position in the whole file, not in this object. With 10 bytes of
  // properties, 8 pixels and a serial offset of 1000, the size here is 10 + 1 + 4 + 1 + 8 = 24,
  // which gives 1024.
  w.PatchInt32(end, serialOffset + static_cast<int32_t>(w.Size()));
  w.WriteInt32(width);
  w.WriteInt32(height);
  w.WriteByte(0);
  w.WriteByte(0);
  return w.Take();
}

// Fixture that gives each test its own temporary folder and a builder for a small package covering
// the cases the commands must tell apart. Tests that need other contents build a package
// themselves in the same folder.
class PackageMeshCli : public ::testing::Test {
 protected:
  // Skins (group), Skins.Pal, Skins.Body (P8 4x2), Skins.Shiny (DXT1 4x4), Odd/..Name (P8 with
  // separators in its name), Fire (no pixel data), Model (Mesh), Broken (pixels cut short).
  std::string BuildPackage(bool withBroken) {
    PackageBuilder b(69);
    const int32_t group = b.AddExport(b.ImportClass("Package", "Core"), "Skins");
    const int32_t palette = b.AddExport(b.ImportClass("Palette"), "Pal", PaletteData(b), group);
    const int32_t texture = b.ImportClass("Texture");
    auto addTexture = [&](const std::string& name, int32_t package, uint8_t format, int32_t w,
                          int32_t h, std::vector<uint8_t> pixels) {
      PropertyListWriter p(b);
      // Format is written only when it is not 0, so a P8 texture has no such property. That is why
      // the props command lists nothing but Palette for Skins.Body.
      if (format != 0) p.Byte("Format", format);
      p.Object("Palette", palette).End();
      std::vector<uint8_t> props = p.Take();
      int32_t ref = b.AddExport(texture, name, {}, package);
      // The data holds an absolute file offset, so it is produced by a callback that receives the
      // offset. The lambda copies what it uses, because addTexture's local variables are gone by
      // the time the package is written.
      b.SetExportDataGenerator(
          ref, [=](int32_t offset) { return TextureData(props, w, h, pixels, offset); });
      return ref;
    };
    // Eight indices fill two rows of four; the second row is 252 to 255, so pixel (3,1) has index
    // 255.
    const int32_t body = addTexture("Body", group, 0, 4, 2, {0, 1, 2, 3, 252, 253, 254, 255});
    addTexture("Shiny", group, 3, 4, 4, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0});
    addTexture("Odd/..Name", 0, 0, 1, 1, {7});
    addTexture("Fire", 0, 0, 8, 8, {});
    test::AddMesh(b, "Model", ModelMesh(body));
    if (withBroken) {
      // Broken gets an empty property list, without even a palette, so the props command has
      // nothing to print for it.
      PropertyListWriter p(b);
      p.End();
      std::vector<uint8_t> props = p.Take();
      int32_t ref = b.AddExport(texture, "Broken");
      b.SetExportDataGenerator(ref, [=](int32_t offset) {
        auto data = TextureData(props, 8, 8, std::vector<uint8_t>(64, 1), offset);
        // Ten bytes follow the pixels (two sizes of four bytes and two single bytes). Cutting 40
        // removes those and the last 30 pixels, leaving 34 of the 64 that the stored count still
        // promises.
        data.resize(data.size() - 40);
        return data;
      });
    }
    // The file's base name serves as the package name in printed references, such as
    // broken.Skins.Pal.
    const std::string file = dir_.File(withBroken ? "broken.utx" : "skins.utx");
    b.WriteTo(file);
    return file;
  }

  TempDir dir_;
};

TEST_F(PackageMeshCli, MeshCountsAndSequences) {
  const std::string file = BuildPackage(false);
  const std::string expected =
      "Class: Mesh\n"
      "Vertices: 4\n"
      "FrameVertices: 2\n"
      "Frames: 2\n"
      "SpecialVertices: 0\n"
      "Points: 0\n"
      "Triangles: 1\n"
      "Faces: 0\n"
      "Wedges: 0\n"
      "Materials: 0\n"
      "Textures: 2\n"
      "Sequences: 2\n"
      "Texture\t0\tNone\n"
      "Texture\t1\tSkins.Body\n"
      "Sequence\tStill\t0\t1\t1\n"
      "Sequence\tWave\t1\t1\t15.5\n";
  // Export names are matched without regard to case, and the output is the same for both
  // spellings.
  for (const char* name : {"Model", "model"}) {
    CliResult r = RunCli({"package", "mesh", file, name});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, expected);
    EXPECT_EQ(r.Err, "");
  }
}

TEST_F(PackageMeshCli, MeshSaysWhetherItsVertexRemapIsApplied) {
  struct Case {
    int32_t previous;
    std::string line;
    std::string json;
  } cases[] = {
      {5, "Remap: applied (4 entries, previous frames of 5 vertices)\n",
       "\"remap\": {\n    \"entries\": 4,\n    \"previousFrameVertices\": 5,\n"
       "    \"applied\": true,\n    \"note\": null\n  }"},
      {3,
       "Remap: The vertex remap is not applied: it names vertex 4, but the previous frames held "
       "3 vertices.\n",
       "\"remap\": {\n    \"entries\": 4,\n    \"previousFrameVertices\": 3,\n"
       "    \"applied\": false,\n    \"note\": \"The vertex remap is not applied: it names "
       "vertex 4, but the previous frames held 3 vertices.\"\n  }"},
  };
  for (const Case& c : cases) {
    PackageBuilder b(69);
    // The remap in this mesh names vertex 4, so the previous frames must hold at least 5 vertices.
    // The first case, with 5, just reaches that; the second, with 3, does not, and the remap is
    // reported as not applied while the command still succeeds.
    test::MeshShape shape = test::RemappedLodMesh();
    shape.PreviousFrameVertexCount = c.previous;
    test::AddMesh(b, "Remapped", shape);
    const std::string file = dir_.File("remapped.u");
    b.WriteTo(file);
    CliResult r = RunCli({"package", "mesh", file, "Remapped"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    // The neighbouring lines are part of the search, which fixes the remap line's place between
    // the counts and the texture list.
    EXPECT_NE(r.Out.find("Sequences: 1\n" + c.line + "Texture\t0"), std::string::npos) << r.Out;
    CliResult j = RunCli({"package", "mesh", file, "Remapped", "--json"});
    EXPECT_EQ(j.Code, 0) << j.Err;
    EXPECT_NE(j.Out.find(c.json), std::string::npos) << j.Out;
    // The keys in the documented order: counts, textures, sequences, remap.
    EXPECT_LT(j.Out.find("\"counts\""), j.Out.find("\"textures\": ["));
    // The bracket makes the search match the list itself and not a number stored under the same
    // key.
    EXPECT_LT(j.Out.find("\"textures\": ["), j.Out.find("\"sequences\": ["));
    EXPECT_LT(j.Out.find("\"sequences\": ["), j.Out.find("\"remap\""));
  }
  // A mesh without one says nothing in text and null in JSON.
  CliResult plain = RunCli({"package", "mesh", BuildPackage(false), "Model", "--json"});
  // The closing brace straight after null shows that remap is the last key of the object.
  EXPECT_NE(plain.Out.find("\"remap\": null\n}"), std::string::npos) << plain.Out;
}

TEST_F(PackageMeshCli, MeshErrors) {
  const std::string file = BuildPackage(false);
  test::WriteFileText(dir_.File("text.u"), "hello");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } cases[] = {
      {{"package", "mesh", file, "Nothing"},
       1,
       "korvane-cli: " + file + " has no export named \"Nothing\"\n"},
      {{"package", "mesh", file, "Skins.Body"},
       1,
       "korvane-cli: " + file + ": \"Skins.Body\" is a Texture, not a mesh\n"},
      {{"package", "mesh", dir_.File("text.u"), "Model"},
       1,
       "korvane-cli: " + dir_.File("text.u") + ": ERROR! This isn't an Unreal package\n"},
      {{"package", "mesh", file}, 2, {}},
  };
  for (const auto& c : cases) {
    CliResult r = RunCli(c.args);
    EXPECT_EQ(r.Code, c.exitCode) << c.args.back();
    EXPECT_EQ(r.Out, "");
    // The usage case leaves its expected text empty, so only the telling part of the message is
    // checked. The other messages are compared whole.
    if (c.exitCode == 2) {
      EXPECT_NE(r.Err.find("package mesh needs FILE and OBJECT"), std::string::npos);
    } else {
      EXPECT_EQ(r.Err, c.err);
    }
  }
  // The reader's message names the file and the cause.
  CliResult missing = RunCli({"package", "mesh", dir_.File("missing.u"), "Model"});
  EXPECT_EQ(missing.Code, 1);
  // Only the start of the message is compared, because the cause that follows it is not fixed
  // here.
  EXPECT_EQ(missing.Err.rfind(
                "korvane-cli: Exception processing package " + dir_.File("missing.u") + "\n", 0),
            0u)
      << missing.Err;
}

TEST_F(PackageMeshCli, TexturesWritesFirstMipsAsPng) {
  const std::string file = BuildPackage(false);
  const std::string out = dir_.File("out/new");  // created when missing
  CliResult r = RunCli({"package", "textures", file, out});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Skins.Body.png\t4x2\tP8\n"
            "Skins.Shiny.png\t4x4\tDXT1\n"
            "Odd_..Name.png\t1x1\tP8\n");
  // A texture without pixel data is skipped with a notice and the exit code stays 0, unlike the
  // damaged texture in the next test.
  EXPECT_EQ(r.Err, "korvane-cli: Fire: skipped, its first mip level (8x8) has no pixel data\n");

  Bitmap body = ReadImageFile(out + "/Skins.Body.png");
  ASSERT_EQ(body.Width(), 4);
  ASSERT_EQ(body.Height(), 2);
  // Pixel (1,0) has index 1, which the palette turns into (1, 0, 254).
  EXPECT_EQ(body.Pixel(1, 0), (Rgb{1, 0, 254}));  // the palette object's colours
  EXPECT_EQ(body.Pixel(3, 1), (Rgb{255, 0, 0}));
  Bitmap shiny = ReadImageFile(out + "/Skins.Shiny.png");
  EXPECT_EQ(shiny.Pixel(0, 0), (Rgb{0xFF, 0, 0}));
  // The separator in the object name never leaves the chosen folder.
  EXPECT_TRUE(std::filesystem::exists(out + "/Odd_..Name.png"));
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path().string());
  // Three files and no more: the skipped Fire texture must not leave an empty picture behind.
  EXPECT_EQ(files.size(), 3u);
}

TEST_F(PackageMeshCli, TexturesGoesOnAfterADamagedTexture) {
  const std::string file = BuildPackage(true);
  const std::string out = dir_.File("out");
  CliResult r = RunCli({"package", "textures", file, out});
  // The damaged texture makes the whole run end with 1, yet the good ones are still written and
  // listed.
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find("Skins.Body.png"), std::string::npos);
  EXPECT_NE(r.Err.find("korvane-cli: Broken: "), std::string::npos) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(out + "/Broken.png"));

  CliResult usage = RunCli({"package", "textures", file});
  EXPECT_EQ(usage.Code, 2);
}

// Index 0 of a masked texture (bMasked, or drawn by a masked mesh polygon) is written
// transparent; other textures stay opaque.
TEST_F(PackageMeshCli, MaskedTexturesKeepIndexZeroTransparent) {
  PackageBuilder b(69);
  const int32_t palette = b.AddExport(b.ImportClass("Palette"), "Pal", PaletteData(b));
  const int32_t texture = b.ImportClass("Texture");
  auto add = [&](const std::string& name, bool maskedProperty) {
    PropertyListWriter p(b);
    p.Object("Palette", palette);
    if (maskedProperty) p.Bool("bMasked", true);
    std::vector<uint8_t> props = p.End().Take();
    const int32_t ref = b.AddExport(texture, name);
    b.SetExportDataGenerator(ref, [=](int32_t offset) {
      // Two pixels are enough: index 0, which masking affects, and index 5, which must keep its
      // colour in all three pictures.
      return TextureData(props, 2, 1, {0, 5}, offset);
    });
    return ref;
  };
  add("Plain", false);
  add("Flagged", true);
  const int32_t drawn = add("Drawn", false);
  test::MeshShape mesh = ModelMesh(drawn);
  // Drawn has no bMasked property, so this flag on the one triangle that uses it is the only thing
  // that makes it masked.
  mesh.Triangles[0].PolyFlags = 0x2;
  test::AddMesh(b, "Model", mesh);
  const std::string file = dir_.File("masked.utx");
  b.WriteTo(file);
  CliResult r = RunCli({"package", "textures", file, dir_.File("out")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  for (const auto& [name, masked] : std::vector<std::pair<std::string, bool>>{
           {"Plain", false}, {"Flagged", true}, {"Drawn", true}}) {
    SCOPED_TRACE(name);
    const std::string png = test::ReadFileText(dir_.File("out/" + name + ".png"));
    // The raw file is searched because the transparency is stored in PNG's tRNS chunk. The four
    // letters of the chunk's type are followed directly by its data, one alpha byte for each
    // palette entry, so the byte at chunk + 4 belongs to index 0.
    const size_t chunk = png.find("tRNS");
    ASSERT_EQ(chunk != std::string::npos, masked);
    if (masked) {
      EXPECT_EQ(png[chunk + 4], '\0');  // index 0 fully transparent
    }
    EXPECT_EQ(ReadImageFile(dir_.File("out/" + name + ".png")).Pixel(1, 0), (Rgb{5, 0, 250}));
  }
}

// props reads the property list only: a texture whose pixels are cut short still shows them.
TEST_F(PackageMeshCli, PropsDecodesNoPixels) {
  const std::string file = BuildPackage(true);
  CliResult r = RunCli({"package", "props", file, "Broken"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  // Empty output with exit code 0 is the right result here: the list was read and holds no
  // properties.
  EXPECT_EQ(r.Out, "");
  CliResult body = RunCli({"package", "props", file, "Skins.Body"});
  EXPECT_EQ(body.Out, "Palette\tObject\tPalette'broken.Skins.Pal'\n");
}

}  // namespace
}  // namespace korvane
