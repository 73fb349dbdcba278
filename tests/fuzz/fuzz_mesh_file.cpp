// ".kvrm" mesh files: decoded, and what decodes is written again and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "models/mesh_file.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TObjeto3D mesh;
  try {
    DecodeMeshFile(std::span<const uint8_t>(data, size), "f.kvrm", mesh);
  } catch (const MeshFileError&) {
    return 0;
  }
  TObjeto3D again;
  DecodeMeshFile(EncodeMeshFile(mesh), "g.kvrm", again);
  if (again.Triangles() != mesh.Triangles() || again.Materials() != mesh.Materials() ||
      again.Frames().size() != mesh.Frames().size())
    std::abort();
  return 0;
}
