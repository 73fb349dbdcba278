// What a compile checks before it makes anything, so a project the game could not use right
// is refused whole, with nothing written, rather than compiled with a texture lost.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class ArbolTexturas;
class Dialogs;
class TModelo;
struct ProjectOptions;
struct TObjetoTextura;

// The width and height of a texture's corrected picture; nothing for a texture without one.
using PictureSizeOf = std::function<std::optional<std::pair<int, int>>(const TObjetoTextura&)>;

// Walks every texture the compile will write. Throws std::runtime_error, naming the entries,
// when two textures would get one name in the package (the game keeps only one of them), or
// when a picture in a section that may not be resampled has sides that are not powers of two
// (the game cannot address it). A wrong-size picture whose sides are powers of two stays at
// its own size: the section's wrong-size message is shown as a warning and the returned
// notes name the texture again for the closing message.
std::vector<std::string> CheckBeforeCompiling(const ArbolTexturas& tree, const TModelo& model,
                                              const ProjectOptions& options, Dialogs& dialogs,
                                              const PictureSizeOf& sizeOf);

}  // namespace korvane
