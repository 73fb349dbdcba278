// A one-section model and a project tree to compile, with scripted dialogs, in a temporary
// folder: the small projects the compiler's tests are made of.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compile_project.h"
#include "models/model_description.h"
#include "project/palettes.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane::test {

// Salt shifts red and fills blue, so pictures with different salts below 256 differ in each pixel.
// The casts wrap at 256: with salt 3, red is 63 at x = 15 and starts over once x * 4 + 3 reaches
// 256, at x = 64.
inline Bitmap Picture(int w, int h, int salt) {
  Bitmap b(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y,
                 Rgb{static_cast<uint8_t>(x * 4 + salt), static_cast<uint8_t>(y * 4),
                     static_cast<uint8_t>(salt)});
  return b;
}

// Tests call Skin, then Texture, then Request, and look for the results through File. The
// request's callback captures this fixture's address, so the fixture must stay in place while a
// request is in use.
struct CompileFixture {
  test::TempDir dir;
  TModelo model;
  ArbolTexturas tree;
  ProjectOptions options;
  test::ScriptedDialogs dialogs;
  bool windowEnabled = true;
  std::vector<bool> enabledLog;
  std::string ProjectName = "soldierSkins_x";  // the package name

  // The low bits of Flags hold the section number, here 1, and extraFlags adds options such as
  // Masked above them. With the patterns below, skin abcd and no face gives the texture name
  // abcd1.
  explicit CompileFixture(uint32_t extraFlags = 0) {
    model.Name = "Soldier";
    model.Prefix = "soldier";
    auto part = std::make_unique<TModeloPart>();
    part->Flags = 1 | extraFlags;
    part->Width = 16;
    part->Height = 16;
    part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
    part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
    part->FormatTeamNoFace = "%SKIN%%SECTION%T_%TEAM%";
    part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
    model.Parts.push_back({"Body", std::move(part)});
    tree.AddProject("soldierSkins_x (soldier)");
  }
  TreeNode* Skin(const std::string& code) {
    return SkinCaptioned("Skin " + code + " (" + code + ")");
  }
  // The Body section is added at once because TextureOf puts its textures under Child(0).
  TreeNode* SkinCaptioned(const std::string& caption) {
    TreeNode* s = tree.AddSkin(caption);
    tree.AddSection(s, "Body", model.Parts[0].Part.get());
    return s;
  }
  TObjetoTextura* Texture(TreeNode* skin, const std::string& id, int salt, int size = 16) {
    return TextureOf(skin, id, Picture(size, size, salt));
  }
  // The tree receives the texture; the returned pointer only lets a test change it afterwards, for
  // instance its Description.
  TObjetoTextura* TextureOf(TreeNode* skin, const std::string& id, Bitmap image) {
    auto t = std::make_unique<TObjetoTextura>();
    t->Identifier = id;
    t->Description = id.empty() ? "< Default >" : "<Red Team>" + id;
    t->Image = std::make_unique<Bitmap>(std::move(image));
    TObjetoTextura* raw = t.get();
    tree.AddTexture(skin->Child(0), std::move(t));
    return raw;
  }
  // ProjectName is read at each call, so a test that renames the project must do it before it asks
  // for paths or a request.
  std::string File(const std::string& extension) const { return dir.File(ProjectName + extension); }
  CompileRequest Request() {
    // Palettes are generated from the textures now in the tree, so add them before calling this.
    // The log is cleared afterwards to leave only what the compile itself says.
    GeneratePalettes(tree, options, dialogs);
    dialogs.Log.clear();
    return CompileRequest{
        tree, model, options, File(".kvr"), dir.File("game"), dialogs, {}, [this](bool e) {
          enabledLog.push_back(e);
        }};
  }
};

}  // namespace korvane::test
