/*
 * Builds workspaces for the import tests and turns compiled packages into values that can be
 * compared. The demo is written, opened and loaded; a compile then regenerates the palettes and
 * writes the package from the workspace's current state. Reading back walks the exports in order
 * and reduces them to text lines and copied pixels, so a view stays usable after its package
 * object is gone.
 */
#include "skinimport/skin_fixtures.h"

#include <gtest/gtest.h>

#include "compiler/compile_project.h"
#include "demo/demo_writer.h"
#include "project/palettes.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_objects.h"

namespace korvane::test {

std::unique_ptr<Workspace> OpenWorkspace(const std::string& programFolder) {
  auto ws = std::make_unique<Workspace>(programFolder);
  ws->ReadConfiguration();
  ws->RebuildCatalogue();
  return ws;
}

DemoProject::DemoProject(const TempDir& dir) {
  DemoOutput demo = WriteDemo(dir.File("home"));
  ProgramFolder = demo.ProgramFolder;
  Ws = OpenWorkspace(ProgramFolder);
  ProjectHooks hooks;
  // The hook reaches Ws and Dialogs through this when it is called, so Ws has to be set before
  // LoadProject runs.
  hooks.GeneratePalettes = [this] { RegeneratePalettes(*Ws, Dialogs); };
  EXPECT_TRUE(LoadProject(*Ws, Dialogs, hooks, demo.Project));
}

CompiledFiles CompileWorkspace(Workspace& ws, Dialogs& dialogs) {
  RegeneratePalettes(ws, dialogs);
  CompileRequest request{ws.Tree,       ws.CurrentModel, ws.Options, ws.ProjectFile,
                         ws.GameFolder, dialogs,         {},         {}};
  return WritePackageFiles(request);
}

void AddPictureTexture(Workspace& ws, TreeNode* section, const std::string& identifier,
                       const std::string& description, int seed, int scale) {
  const TModeloPart& part = *section->Part();
  auto t = std::make_unique<TObjetoTextura>();
  t->Identifier = identifier;
  t->Description = description;
  const int width = part.Width * scale, height = part.Height * scale;
  t->Image = std::make_unique<Bitmap>(width, height, PixelFormat::Bits24);
  uint32_t noise = static_cast<uint32_t>(seed) * 2654435761u;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps, so a seed gives the same picture each time. The channels wrap
      // at 256 as well: with seed 1, pixel (2, 3) has red 46, blue 18 and green 15 plus the
      // noise's top four bits (0 to 15).
      noise = noise * 1103515245u + 12345u;
      t->Image.Edit().SetPixel(
          x, y,
          Rgb{static_cast<uint8_t>(x * 3 + seed * 40), static_cast<uint8_t>(y * 5 + (noise >> 28)),
              static_cast<uint8_t>((x ^ y) + seed * 17)});
    }
  t->Wire = part.Wire;
  ws.Tree.AddTexture(section, std::move(t));
}

PackageView ViewPackage(const std::string& utx) {
  RegisterReaderClasses();
  PackageView view;
  TUTPackage package(utx);
  view.Flags = package.PackageFlags();
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    TUTExportTableObjectData& entry = *package.GetExport(i);
    std::string line =
        entry.GetClassName() + " " + entry.GetPackagePath() + "." + entry.GetObjectName();
    // Null for exports of other classes, which then keep just their class and name in the line.
    auto* texture = dynamic_cast<TUTObjectClassTexture*>(entry.GetInstance());
    if (texture) {
      texture->ReadObject(true);
      line += " mips=" + std::to_string(texture->MipCount());
      if (texture->CompressedMipCount() > 0)
        line += " compressed=" + std::to_string(texture->CompressedMipCount()) + " from " +
                std::to_string(texture->GetCompressedMipLevel(0)->Width) + "x" +
                std::to_string(texture->GetCompressedMipLevel(0)->Height);
      if (texture->MipCount() > 0)
        view.TexturePixels.emplace(entry.GetObjectName(), *texture->GetMip(0));
      // Released last, because the counts, sizes and first level are all taken from the loaded
      // object.
      texture->ReleaseObject();
    }
    view.Exports.push_back(line);
  }
  return view;
}

}  // namespace korvane::test
