// The catalogue scan over a program folder holding one fuzzed compressed model extension.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "models/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const fs::path home = [] {
    fs::path p = korvane::fuzz::ScratchFolder("catalogue");
    fs::create_directories(p / "CustomModels");
    return p;
  }();
  {
    // The block closes the stream, so the bytes are written out before the scan opens the file,
    // and trunc drops what a longer earlier input left.
    std::ofstream out(home / "CustomModels" / "Fuzz.kvrez", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  korvane::ModelCatalogue catalogue;
  korvane::TModelo current;
  try {
    korvane::RebuildCatalogue(catalogue, current, home.string(), false);
  } catch (const std::exception&) {
  }
  // This also runs after a throw, so entries the scan added before failing are described too.
  for (const auto& entry : catalogue.Entries)
    for (const auto& part : entry->Parts) (void)part.Part->Describe();
  return 0;
}
