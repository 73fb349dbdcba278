// What every model source shares: the source kinds, the error of a model file that cannot be
// read, the summary an information reader gives, and the status line callback.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class TObjeto3D;

// The source of the mesh in the compiler: external model files 1 to 4, a game package 5.
enum ModelSourceKind : int {
  kSourceNone = 0,
  kSource3DStudio = 1,
  kSourceMilkShape = 2,
  kSourcePainter3D = 3,
  kSourceUnreal3D = 4,
  kSourceGamePackage = 5,
};

// A model file that is truncated, damaged or hostile; the message names the file and what is
// wrong with it.
class ModelFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The summary lines of an information reader and the largest mesh or frame number the user
// may choose (the chooser starts at 0).
struct ModelFileInfo {
  std::vector<std::string> Summary;
  int Maximum = 0;
};

using StatusFn = std::function<void(const std::string&)>;

// The mesh's materials stay addressable by a triangle's 8-bit index.
inline constexpr size_t kMaxModelMaterials = 256;

// Index of the material whose name equals name ignoring case (as the platform's string lists
// looked names up), or -1.
int FindMaterialIgnoringCase(const TObjeto3D& mesh, std::string_view name);
// That index, adding the material (kind 0) when absent. Throws ModelFileError naming file when
// the mesh would hold more materials than a triangle can address.
uint8_t FindOrAddMaterial(TObjeto3D& mesh, const std::string& name, std::string_view file);

// Runs a reader, turning the errors of the bounded reader and the mesh container into a
// ModelFileError whose message starts with the file's name.
void WithModelFileContext(std::string_view file, const std::function<void()>& read);

// Throws unless the mesh has a triangle and every triangle's vertex and texture coordinate
// indices are in range.
void CheckMeshIndices(const TObjeto3D& mesh, std::string_view file);

}  // namespace korvane
