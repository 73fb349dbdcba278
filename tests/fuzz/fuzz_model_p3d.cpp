// Painter 3D text files: the summary, the first few meshes, the recreated materials and the
// model extension lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "modelcompiler/model_extension_writer.h"
#include "modelcompiler/painter3d_reader.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!IsPainter3DFile(text)) return 0;
  try {
    ModelFileInfo info = ReadPainter3DInfo(text);
    for (int m = 0; m <= info.Maximum && m < 4; ++m) {
      TObjeto3D mesh;
      ReadPainter3DMesh(text, static_cast<uint32_t>(m), mesh, "f.p3d");
      RecreatePainter3DMaterials(mesh);
      mesh.CheckInvariants();
      ModelExtensionRequest request;
      request.BasePath = "f";
      request.SourceKind = kSourcePainter3D;
      ModelExtensionLines(mesh, request);
    }
  } catch (const ModelFileError&) {
  }
  return 0;
}
