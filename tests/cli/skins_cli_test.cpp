// korvane-cli skins on the demo compiled and installed into a game folder, and on the archive
// the compiler packs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_runner.h"
#include "support/render_cli.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Builds a small game installation with the command line program itself, then checks what skins
// and gallery say about it. InstalledDemo writes the demo project into Home, points Home's
// korvane.ini at Game, and compiles twice, once to install and once to pack an archive. That order
// matters, since each compile needs the project and the install needs the game folder's setting.
// The tests add files to Game afterwards and pass Home through --home, so that the commands find
// the same settings.
struct InstalledDemo {
  // Keeps paths inside dir but no hold on dir itself, so the TempDir has to be declared first and
  // outlive this object.
  explicit InstalledDemo(const test::TempDir& dir)
      : Home(dir.File("home")), Game(dir.File("game")) {
    // EXPECT is used throughout because GoogleTest's ASSERT macros return from the function and
    // cannot be used in a constructor. A failed step is recorded and the test goes on.
    EXPECT_EQ(test::RunCli({"demo", Home}).Code, 0);
    fs::create_directories(Game + "/Textures");
    fs::create_directories(Game + "/System");
    test::WriteFileText(Home + "/korvane.ini",
                        "[Configuration]\r\nUnrealTournamentDirectory=" + Game + "\r\n");
    const auto r = test::RunCli(
        {"compile", Home + "/KorvaneDemoSkins_Demo.kvr", "--install", "--yes", "--home", Home});
    EXPECT_EQ(r.Code, 0) << r.Err;
    // Leaves KorvaneDemoSkins_Demo.umod in Home, where the archive test picks it up.
    const auto u = test::RunCli(
        {"compile", Home + "/KorvaneDemoSkins_Demo.kvr", "--umod", "--yes", "--home", Home});
    EXPECT_EQ(u.Code, 0) << u.Err;
  }
  std::string Home, Game;
};

TEST(SkinsCli, OneRecordPerInstalledSkin) {
  test::TempDir dir;
  InstalledDemo demo(dir);
  // A texture line the package lacks, and another model's skins with no package.
  test::WriteFileText(
      demo.Game + "/System/SoldierSkins.int",
      "[Public]\r\nObject=(Name=SoldierSkins.blkt1,Class=Texture,Description=\"Marine\")\r\n"
      "Object=(Name=SoldierSkins.blkt4Malcom,Class=Texture,Description=\"Malcom\")\r\n");
  const std::string utx = demo.Game + "/Textures/KorvaneDemoSkins_Demo.utx";
  const std::string in = demo.Game + "/System/KorvaneDemoSkins_Demo.int";
  const auto r = test::RunCli({"skins", "--home", demo.Home});
  // A skin whose package is missing is reported in its record and does not turn the run into a
  // failure.
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err, "");
  // The fields are model, code, description, faces, teams, package, .int file and state, with a
  // dash where there are no faces or teams. The team column holds the number 0, not the team's
  // name. For Soldier the package field falls back to the bare package name, and its two problems
  // share the state field.
  EXPECT_EQ(r.Out, "Korvane Demo Figure\tdsrt\tDesert Ranger\t-\t-\t" + utx + "\t" + in + "\tok\n" +
                       "Korvane Demo Figure\tstel\tSteel Guard\t-\t0\t" + utx + "\t" + in +
                       "\tok\n" + "Soldier\tblkt\tMarine\tMalcom\t-\tSoldierSkins\t" + demo.Game +
                       "/System/SoldierSkins.int\tmodel not installed; package not found\n");

  // The model's name is matched without regard to case.
  const auto soldier = test::RunCli({"skins", "--model", "SOLDIER", "--home", demo.Home});
  EXPECT_EQ(soldier.Out.find("Soldier\tblkt"), 0u) << soldier.Out;
  EXPECT_EQ(soldier.Out.find("dsrt"), std::string::npos) << soldier.Out;
  // Here the filter is the model's prefix, KorvaneDemo in the JSON document, again in another
  // case.
  const auto byPrefix = test::RunCli({"skins", "--model", "korvanedemo", "--home", demo.Home});
  EXPECT_EQ(byPrefix.Out.find("Soldier"), std::string::npos) << byPrefix.Out;
  EXPECT_NE(byPrefix.Out.find("stel"), std::string::npos) << byPrefix.Out;
}

TEST(SkinsCli, JsonDocument) {
  test::TempDir dir;
  InstalledDemo demo(dir);
  const auto r =
      test::RunCli({"skins", "--json", "--model", "Korvane Demo Figure", "--home", demo.Home});
  EXPECT_EQ(r.Code, 0) << r.Err;
  // The last skin's object together with the end of the document. The desert skin comes before it
  // and its contents are not compared, so the test pins the opening and the tail of the output.
  const std::string skin =
      "    {\n"
      "      \"model\": \"Korvane Demo Figure\",\n"
      "      \"modelPrefix\": \"KorvaneDemo\",\n"
      "      \"modelInstalled\": true,\n"
      "      \"code\": \"stel\",\n"
      "      \"description\": \"Steel Guard\",\n"
      "      \"faces\": [],\n"
      "      \"teams\": [\n"
      "        0\n"
      "      ],\n"
      "      \"package\": \"KorvaneDemoSkins_Demo\",\n"
      "      \"packageFile\": \"" +
      demo.Game +
      "/Textures/KorvaneDemoSkins_Demo.utx\",\n"
      "      \"archiveMember\": \"\",\n"
      "      \"intFile\": \"" +
      demo.Game +
      "/System/KorvaneDemoSkins_Demo.int\",\n"
      "      \"textures\": [\n"
      "        \"KorvaneDemoSkins_Demo.stel1\",\n"
      "        \"KorvaneDemoSkins_Demo.stel1T_0\",\n"
      "        \"KorvaneDemoSkins_Demo.stel2\",\n"
      "        \"KorvaneDemoSkins_Demo.stel3\",\n"
      "        \"KorvaneDemoSkins_Demo.stel5\"\n"
      "      ],\n"
      "      \"missing\": [],\n"
      "      \"state\": \"ok\"\n"
      "    }\n"
      "  ],\n"
      "  \"notes\": []\n"
      "}\n";
  // With a start of 0, rfind can match at the very beginning and nowhere else, which makes this a
  // starts-with check.
  EXPECT_EQ(r.Out.rfind("{\n  \"gameFolder\": \"" + demo.Game + "\",\n  \"skins\": [\n    {\n", 0),
            0u)
      << r.Out;
  // Has to stop the test: with a shorter output the unsigned subtraction below would wrap round
  // and substr would throw.
  ASSERT_GE(r.Out.size(), skin.size());
  EXPECT_EQ(r.Out.substr(r.Out.size() - skin.size()), skin) << r.Out;
}

TEST(SkinsCli, ArchivesListedWithoutInstalling) {
  test::TempDir dir;
  InstalledDemo demo(dir);
  const std::string umod = demo.Home + "/KorvaneDemoSkins_Demo.umod";
  const std::string bad = dir.File("bad.zip");
  // Starts with the signature of a zip entry and then breaks off. The space after \x04 also ends
  // the hex escape, which would swallow a following letter from a to f.
  test::WriteFileText(bad, "PK\x03\x04 but nothing else");
  const auto r = test::RunCli({"skins", "--archive", umod, bad, "--home", demo.Home});
  EXPECT_EQ(r.Code, 0);
  // For an archive both file columns name the archive, a colon and the member's path inside it.
  const std::string member =
      umod + ":Textures/KorvaneDemoSkins_Demo.utx\t" + umod + ":System/KorvaneDemoSkins_Demo.int";
  EXPECT_EQ(r.Out, "Korvane Demo Figure\tdsrt\tDesert Ranger\t-\t-\t" + member + "\tok\n" +
                       "Korvane Demo Figure\tstel\tSteel Guard\t-\t0\t" + member + "\tok\n");
  // The broken archive becomes a note on the error output, while the exit code stays 0 and the
  // good archive is still listed.
  EXPECT_EQ(r.Err.rfind("korvane-cli: note: ", 0), 0u) << r.Err;
  EXPECT_NE(r.Err.find(bad), std::string::npos) << r.Err;
}

// The articles of a gallery page, one line each: package, code, and the pictures' captions.
std::vector<std::string> Articles(const std::string& page) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = page.find("<article class=\"skin\"", at)) != std::string::npos) {
    const size_t end = page.find("</article>", at);
    const std::string article = page.substr(at, end - at);
    // Takes the opening tag whole, so its data-package and data-code attributes are compared as
    // they are written.
    std::string line = article.substr(0, article.find('>') + 1);
    // 12 is the length of "<figcaption>". With the tag at 40 and its closing tag at 57, the
    // caption starts at 52 and is 57 - 40 - 12 = 5 characters long.
    for (size_t c = 0; (c = article.find("<figcaption>", c)) != std::string::npos; c += 12)
      line += " [" + article.substr(c + 12, article.find("</figcaption>", c) - c - 12) + "]";
    const size_t state = article.find("<p class=\"state\">");
    // 17 is the length of the opening state tag, taken off in the same way.
    if (state != std::string::npos)
      line += " " + article.substr(state + 17, article.find("</p>", state) - state - 17);
    out.push_back(line);
    at = end;
  }
  return out;
}

TEST(GalleryCli, APagePerLibraryWithAPicturePerSkinTeamAndFace) {
  test::TempDir dir;
  InstalledDemo demo(dir);
  test::WriteFileText(demo.Game + "/System/SoldierSkins.int",
                      "[Public]\r\nObject=(Name=SoldierSkins.blkt1,Class=Texture,Description="
                      "\"Marine & <Co>\")\r\n");
  // Keeps the thumbnail cache inside this test's folder, so the first run finds it empty and the
  // second finds just what the first one left.
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + dir.File("cache"),
                                        "WINEPREFIX=/nonexistent"};
  const std::string out = dir.File("site");
  const auto r = test::RunCli({"gallery", out, "--size", "64x80", "--home", demo.Home}, env);
  // Exit status 2 from the renderer could have other causes, so render is run by itself to confirm
  // that the command is absent before skipping.
  if (r.Err.find("the renderer ended before drawing it (exit status 2)") != std::string::npos &&
      test::RunCli({"render"}).Err.find("unknown command") != std::string::npos)
    GTEST_SKIP() << "korvane-cli has no render command in this build";
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, out + "/index.html\n");
  const std::string page = test::ReadFileText(out + "/index.html");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The page may not refer to anything on the web.
  EXPECT_EQ(page.find("http"), std::string::npos);
  // Comes after the checks above on purpose of order: the page is still written and the run still
  // succeeds when no picture can be drawn.
  if (r.Err.find("no OpenGL to draw with") != std::string::npos)
    GTEST_SKIP() << "neither EGL nor an X server offers OpenGL here: " << r.Err;
  EXPECT_EQ(r.Err, "");
  // The state text shows up for the skin with problems and not for the two that are ok. The extra
  // parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Articles(page), (std::vector<std::string>{
                                "<article class=\"skin\" data-package=\"KorvaneDemoSkins_Demo\" "
                                "data-code=\"dsrt\"> [Desert Ranger]",
                                "<article class=\"skin\" data-package=\"KorvaneDemoSkins_Demo\" "
                                "data-code=\"stel\"> [Steel Guard] [Red team]",
                                "<article class=\"skin\" data-package=\"SoldierSkins\" "
                                "data-code=\"blkt\"> model not installed; package "
                                "not found"}));
  // Characters special to HTML in a description must arrive escaped.
  EXPECT_NE(page.find("<b>Marine &amp; &lt;Co&gt;</b>"), std::string::npos) << page;
  for (const char* picture : {"KorvaneDemoSkins_Demo-dsrt.png", "KorvaneDemoSkins_Demo-stel.png",
                              "KorvaneDemoSkins_Demo-stel-team0.png"}) {
    const auto bytes = test::ReadFileBytes(out + "/pictures/" + picture);
    // The header bytes up to index 23 are read next, so a shorter file must end the test here.
    ASSERT_GT(bytes.size(), 24u) << picture;
    EXPECT_EQ(bytes[1], 'P') << picture;
    // PNG stores the width big-endian in bytes 16 to 19 and the height in 20 to 23; the lower two
    // bytes of each are enough for 64 and 80.
    EXPECT_EQ(bytes[19] | (bytes[18] << 8), 64) << picture;  // the PNG header's width
    EXPECT_EQ(bytes[23] | (bytes[22] << 8), 80) << picture;
    EXPECT_NE(page.find("src=\"pictures/" + std::string(picture) + "\""), std::string::npos)
        << picture;
  }
  // Drawn once: a second page takes the cached pictures, the same ones.
  const auto cached = fs::last_write_time(dir.File("cache/korvane/thumbnails"));
  // Same environment and size but another output folder, so the cache is all the two runs share.
  const auto again =
      test::RunCli({"gallery", dir.File("site2"), "--size", "64x80", "--home", demo.Home}, env);
  ASSERT_EQ(again.Code, 0) << again.Err;
  // A folder's modification time changes when a file is added to it, so an equal time means no new
  // thumbnail was stored.
  EXPECT_EQ(fs::last_write_time(dir.File("cache/korvane/thumbnails")), cached);
  EXPECT_EQ(test::ReadFileBytes(dir.File("site2/pictures/KorvaneDemoSkins_Demo-stel.png")),
            test::ReadFileBytes(out + "/pictures/KorvaneDemoSkins_Demo-stel.png"));
}

TEST(SkinsCli, WrongCommandLines) {
  // Each list must be refused with 2: a missing value or folder, a stray argument, an unknown
  // option, or a size of 8x8. The last argument labels a failure.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"skins", "--archive"},
                                             {"skins", "file.zip"},
                                             {"skins", "--bogus"},
                                             {"skins", "--model"},
                                             {"gallery"},
                                             {"gallery", "a", "b"},
                                             {"gallery", "a", "--size", "8x8"},
                                             {"gallery", "a", "--bogus"}})
    EXPECT_EQ(test::RunCli(args).Code, 2) << args.back();
}

}  // namespace
}  // namespace korvane
