/*
 * Helpers with which the mesh readers fill a TObjeto3D or stop with an error that names the file.
 * Material names become the 8-bit index a triangle stores, errors of the bounded reader and the
 * mesh container become ModelFileError, and the finished mesh is tested for usable indices. No
 * state is kept between calls; the index check belongs after the frames, texture coordinates and
 * triangles have been filled in.
 */
#include "modelcompiler/model_source.h"

#include "models/mesh_container.h"
#include "platform/byte_reader.h"
#include "util/strings.h"

namespace korvane {

int FindMaterialIgnoringCase(const TObjeto3D& mesh, std::string_view name) {
  const auto& materials = mesh.Materials();
  for (size_t i = 0; i < materials.size(); ++i)
    if (SameText(materials[i].Name, name)) return static_cast<int>(i);
  return -1;
}

uint8_t FindOrAddMaterial(TObjeto3D& mesh, const std::string& name, std::string_view file) {
  int found = FindMaterialIgnoringCase(mesh, name);
  // Looked up before the limit is tested, so a mesh with 256 materials still resolves the names it
  // has; a new one gets index 255 at most.
  if (found >= 0) return static_cast<uint8_t>(found);
  if (mesh.Materials().size() >= kMaxModelMaterials)
    throw ModelFileError(std::string(file) + ": the model uses more than " +
                         std::to_string(kMaxModelMaterials) + " materials");
  return static_cast<uint8_t>(mesh.AddMaterial(name, 0));
}

void WithModelFileContext(std::string_view file, const std::function<void()>& read) {
  try {
    read();
  } catch (const ModelFileError&) {
    // Passed on unchanged, because its message is already complete and a second prefix would
    // repeat the file name.
    throw;
  } catch (const ReadError&) {
    throw ModelFileError(std::string(file) + ": the file ends early (it is truncated or damaged)");
  } catch (const MeshError& e) {
    throw ModelFileError(std::string(file) + ": " + e.what());
  }
}

void CheckMeshIndices(const TObjeto3D& mesh, std::string_view file) {
  // Frame 0 gives the vertex count; a mesh without frames has 0, so its first triangle is refused.
  const size_t vertices = mesh.Frames().empty() ? 0 : mesh.Frames()[0].size();
  const size_t coords = mesh.TexCoords().size();
  const auto& triangles = mesh.Triangles();
  // A file whose counts say 0, or that was cut before its first triangle, would become a model
  // extension with nothing to draw or to skin.
  if (triangles.empty())
    throw ModelFileError(std::string(file) + " holds no triangle: there is no model to compile");
  for (size_t t = 0; t < triangles.size(); ++t) {
    for (int c = 0; c < 3; ++c) {
      if (triangles[t].Vertex[c] >= vertices)
        throw ModelFileError(std::string(file) + ": triangle " + std::to_string(t) +
                             " uses vertex " + std::to_string(triangles[t].Vertex[c]) +
                             ", but the model has " + std::to_string(vertices) + " vertices");
      if (triangles[t].TexCoord[c] >= coords)
        throw ModelFileError(std::string(file) + ": triangle " + std::to_string(t) +
                             " uses texture coordinate " +
                             std::to_string(triangles[t].TexCoord[c]) + ", but the model has " +
                             std::to_string(coords));
    }
  }
}

}  // namespace korvane
