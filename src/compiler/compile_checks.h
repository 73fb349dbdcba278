// What a compile checks before it makes anything, so a project the game could not use right
// is refused whole, with nothing written, rather than compiled with a texture lost.
#pragma once

#include <string>
#include <vector>

namespace korvane {

class ArbolTexturas;
class Dialogs;
class TModelo;
struct ProjectOptions;

// Walks every texture the compile will write. Throws std::runtime_error, naming the entries,
// when two textures would get one name in the package (the game keeps only one of them), or
// when a picture in a section that may not be resampled has sides that are not powers of two
// (the game cannot address it). A wrong-size picture whose sides are powers of two stays at
// its own size: the section's wrong-size message is shown as a warning and the returned
// notes name the texture again for the closing message.
std::vector<std::string> CheckBeforeCompiling(const ArbolTexturas& tree, const TModelo& model,
                                              const ProjectOptions& options, Dialogs& dialogs);

}  // namespace korvane
