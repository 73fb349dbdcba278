// The generated model extension as a user meets it: listed by the catalogue, and its mesh
// converted for the 3D preview with the expected sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "demo/demo_writer.h"
#include "models/catalogue.h"
#include "models/mesh_container.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "preview/preview_mesh.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"

namespace korvane {
namespace {

TEST(DemoRoundTrip, CatalogueListsItAndThePreviewConvertsItsMesh) {
  RegisterReaderClasses();
  test::TempDir dir;
  DemoOutput demo = WriteDemo(dir.File("home"));
  ModelCatalogue catalogue;
  TModelo current;
  RebuildCatalogue(catalogue, current, demo.ProgramFolder, false);
  ASSERT_EQ(catalogue.Entries.size(), 1u);
  const TModelo& model = *catalogue.Entries.front();
  std::vector<std::string> sections;
  for (const auto& p : model.Parts) sections.push_back(p.Name);
  EXPECT_EQ(sections, (std::vector<std::string>{"BODY", "HEAD", "LEGS", "Talk Texture"}));

  TObjeto3D mesh;
  test::ScriptedDialogs dialogs;
  ASSERT_TRUE(ReadPackageMesh(mesh, model, demo.ProgramFolder + "/", demo.ProgramFolder, dialogs))
      << (dialogs.Log.empty() ? "" : dialogs.Log.back().Text);
  EXPECT_EQ(mesh.Frames().size(), 30u);
  EXPECT_EQ(mesh.Triangles().size(), 300u);
  // Every triangle lands on one of the model's three textured sections (slots 0-2).
  std::set<int> slots;
  for (const auto& t : mesh.Triangles()) slots.insert(t.Material);
  EXPECT_EQ(slots, (std::set<int>{0, 1, 2}));
  std::vector<std::string> sequences;
  for (const auto& a : mesh.Animations()) sequences.push_back(a.Name);
  EXPECT_NE(std::find(sequences.begin(), sequences.end(), "Breath1"), sequences.end());
  EXPECT_TRUE(dialogs.Log.empty());
}

}  // namespace
}  // namespace korvane
