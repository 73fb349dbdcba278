// Texture image files: loading a texture's working bitmap, fitting a copy to the size its
// section demands, and following files that change on disk.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "image/bitmap.h"
#include "image/shared_bitmap.h"

namespace korvane {

class ArbolTexturas;
class Dialogs;
class SharedPictures;
class TModeloPart;
class TreeNode;
struct TObjetoTextura;

// Unless the section is masked, the bitmap becomes 24 bits per pixel.
void ConvertForSection(Bitmap& bitmap, const TModeloPart& section);
// Reads the file with the reader of its extension and converts it for the section.
// Throws ImageError when the file cannot be read, with a message that names the file.
Bitmap LoadTextureImage(const std::string& filename, const TModeloPart& section);
// Reads the texture's file into Image and takes its stamp. A missing file sets Missing, one
// that cannot be read LoadError (Image then keeps what it held). Never throws for a bad file.
// Returns whether Image was read. With pictures, textures naming the same file share one
// picture.
bool ReadTextureFile(TObjetoTextura& texture, const TModeloPart& section,
                     SharedPictures* pictures = nullptr);
// The file and why it could not be read, for a warning's list.
std::string DescribeUnreadable(const TObjetoTextura& texture);

// Writes the texture's Image to its file in the file's own format, takes the new stamp and
// clears Modified. A picture in a format Korvane does not write (JPEG, GIF) is offered to be
// saved as a PNG beside it with the same base name; on Yes, Filename points at the PNG. A
// failed write is reported and the edits stay. True when the edits are on disk.
bool SaveTextureFile(TObjetoTextura& texture, Dialogs& dialogs);

// The picture's size differs from the one the section gives.
bool WrongSize(const Bitmap& picture, const TModeloPart& section);
// The wrong-size message of a section that cannot be resized, when the picture has another
// size; nothing when the picture may go into the section.
std::optional<std::string> SizeRefusal(const Bitmap& picture, const std::string& sectionName,
                                       const TModeloPart& section);
std::optional<std::string> SizeRefusal(int width, int height, const std::string& sectionName,
                                       const TModeloPart& section);

// Resizes to the section's size with the Lanczos3 rescale (a plain stretch if that fails);
// a section marked as not resizable gets the wrong-size message instead and the bitmap stays,
// unless highRes says the bitmap is a high-resolution source (a power-of-two multiple of the
// section, kept whole for the compressed chain), which is reduced without a word.
// Never throws.
void FitToSection(Bitmap& bitmap, const std::string& sectionName, const TModeloPart& section,
                  Dialogs& dialogs, bool highRes = false);

// Whether FitToSection would show the wrong-size message for this bitmap (and leave it).
bool FitShowsMessage(const Bitmap& bitmap, const TModeloPart& section, bool highRes = false);
// The same judged from a picture's size alone.
bool FitShowsMessage(int width, int height, const TModeloPart& section, bool highRes = false);

// The factor (2, 4, 8...) by which image is larger than the section on both sides, or 0 when
// it is not such a power-of-two multiple: a high-resolution source, when the project wants
// them.
int HighResMultiple(const Bitmap& image, const TModeloPart& section);
int HighResMultiple(int width, int height, const TModeloPart& section);

// Reloads every texture whose file changed on disk; a vanished file is warned about once. A
// texture with unsaved edits is reloaded only when the user agrees to lose them.
class TextureRefresher {
 public:
  // Returns whether any texture's file changed. A call made while an earlier one is still
  // showing its warning does nothing and returns false.
  bool RefreshTextures(ArbolTexturas& tree, Dialogs& dialogs);
  // Run after a refresh that changed something when the first selected node is a texture.
  std::function<void()> ReshowSelection;
  // Told, before a reload replaces a texture's picture, the node and the picture it had
  // (the undo history keeps it).
  std::function<void(TreeNode* node, SharedBitmap before, bool modifiedBefore)> OnReplaced;
  // Holds the window (true) while changed pictures are read, and lets it go (false).
  std::function<void(bool hold)> HoldWindow;

 private:
  bool running_ = false;
};

}  // namespace korvane
