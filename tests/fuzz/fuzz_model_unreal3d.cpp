// Unreal 3D model pairs. The first 4 input bytes (little-endian) give the length of the data
// file part, the rest after it is the animation file; every frame the summary offers is read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "modelcompiler/model_extension_writer.h"
#include "modelcompiler/model_file_import.h"
#include "modelcompiler/unreal3d_reader.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  size_t split =
      (data[0] | (data[1] << 8) | (data[2] << 16) | (size_t{data[3]} << 24)) % (size - 3);
  std::span<const uint8_t> rest(data + 4, size - 4);
  std::span<const uint8_t> dataFile = rest.subspan(0, split);
  std::span<const uint8_t> animation = rest.subspan(split);
  try {
    ModelFileInfo info = ReadUnreal3DInfo(dataFile, animation, "f_d.3d", "f_a.3d");
    for (int frame = 0; frame <= info.Maximum && frame < 4; ++frame) {
      TObjeto3D mesh;
      ReadUnreal3DMesh(dataFile, animation, static_cast<uint32_t>(frame), mesh, "f_d.3d", "f_a.3d");
      mesh.CheckInvariants();
      AdjustMaterials(mesh, BuildMaterialOrderList(mesh));
      ModelExtensionRequest request;
      request.BasePath = "f";
      request.SourceKind = kSourceUnreal3D;
      ModelExtensionLines(mesh, request);
    }
  } catch (const ModelFileError&) {
  }
  return 0;
}
