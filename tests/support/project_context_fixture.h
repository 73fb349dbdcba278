// What a ProjectContext borrows, over a temporary project folder, for tests of reading and
// writing a project's textures (they link the project layer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "models/catalogue.h"
#include "models/model_description.h"
#include "project/project_file.h"
#include "project/project_options.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane::test {

// Adds a 4x4 section.
inline void AddPart(TModelo& model, const std::string& name, uint32_t flags) {
  auto part = std::make_unique<TModeloPart>();
  part->Flags = flags;
  part->Width = 4;
  part->Height = 4;
  model.Parts.push_back({name, std::move(part)});
}

struct ProjectContextFixture {
  TempDir dir;
  ArbolTexturas tree;
  TModelo model;
  ModelCatalogue catalogue;
  ProjectOptions options;
  ScriptedDialogs dialogs;
  ProjectContext context{tree, model, catalogue, options, dir.Path().string(), dialogs};

  ProjectContextFixture() { model.Name = "Soldier"; }
};

}  // namespace korvane::test
