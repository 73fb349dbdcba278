// MilkShape 3D files: the reader, the summary, the mesh, the material steps and the wire bitmap
// of the first material.
#include <cstddef>
#include <cstdint>
#include <span>

#include "modelcompiler/milkshape_reader.h"
#include "modelcompiler/model_file_import.h"
#include "modelcompiler/wire_drawing.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  if (!IsMilkShapeFile(bytes)) return 0;
  try {
    MilkShapeFile file = ReadMilkShape(bytes, "f.ms3d");
    ReadMilkShapeInfo(file);
    TObjeto3D mesh;
    ReadMilkShapeMesh(file, mesh, "f.ms3d");
    mesh.CheckInvariants();
    AdjustMaterials(mesh, BuildMaterialOrderList(mesh));
    Bitmap wire;
    if (!mesh.Materials().empty()) DrawWireBitmap(mesh, 0, wire);
  } catch (const ModelFileError&) {
  }
  return 0;
}
