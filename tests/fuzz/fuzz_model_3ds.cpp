// 3D Studio files: the chunk reader, the summary, each mesh object (the first few), the
// material steps and the wire bitmap of the first material.
#include <cstddef>
#include <cstdint>
#include <span>

#include "modelcompiler/max3ds_reader.h"
#include "modelcompiler/model_file_import.h"
#include "modelcompiler/wire_drawing.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    Max3DSFile file = Read3DS(std::span<const uint8_t>(data, size), "f.3ds");
    ModelFileInfo info = Read3DSInfo(file);
    for (int m = 0; m <= info.Maximum && m < 4; ++m) {
      TObjeto3D mesh;
      Read3DSMesh(file, static_cast<uint32_t>(m), mesh, "f.3ds");
      mesh.CheckInvariants();
      AdjustMaterials(mesh, BuildMaterialOrderList(mesh));
      Bitmap wire;
      if (!mesh.Materials().empty()) DrawWireBitmap(mesh, 0, wire);
    }
  } catch (const ModelFileError&) {
  }
  return 0;
}
