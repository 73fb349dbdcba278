// The package path's hand-over to the model extension generator.
#pragma once

#include <string>

#include "modelcompiler/model_extension_writer.h"
#include "modelcompiler/package_import.h"

namespace korvane {

// The generator's request for a model read from a game package: no mesh file, the class's
// skin slots and the package's Advanced Model Support values.
ModelExtensionRequest PackageModelRequest(const PackageModelOutput& output);

// A generator for CompilePackageModel that writes into programFolder's model folder; result,
// when given, receives what was written.
PackageModelGenerator PackageModelExtensionWriter(const std::string& programFolder,
                                                  Dialogs& dialogs, StatusFn status = {},
                                                  GenerationResult* result = nullptr);

}  // namespace korvane
