/*
 * Reads, writes and sizes the pictures of textures, and keeps the tree in step with files that
 * change on disk. The file stamp ties these together: reading and saving store it in the texture,
 * and the refresher compares it with the disk to find what to reload. Size questions are settled
 * from plain width and height, with the Bitmap overloads forwarding their own. A section whose
 * width or height is zero or less demands no size, so no picture is wrong for it.
 */
#include "project/texture_files.h"

#include <optional>

#include "image/image_io.h"
#include "image/resample.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/long_work.h"
#include "project/shared_pictures.h"
#include "project/texture_tree.h"
#include "util/format.h"

namespace korvane {

void ConvertForSection(Bitmap& bitmap, const TModeloPart& section) {
  // A masked section keeps the pixel format the file came with.
  if (!section.Has(TModeloPart::Masked)) bitmap.SetFormat(PixelFormat::Bits24);
}

Bitmap LoadTextureImage(const std::string& filename, const TModeloPart& section) {
  Bitmap bitmap;
  try {
    bitmap = ReadImageFile(filename, kTextureLimits);
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    // A reader's message that already contains the path passes unchanged; the others gain it here,
    // so callers can show the text by itself.
    if (reason.find(filename) != std::string::npos) throw ImageError(reason);
    throw ImageError("The texture file \"" + filename + "\" cannot be read: " + reason);
  }
  ConvertForSection(bitmap, section);
  return bitmap;
}

bool ReadTextureFile(TObjetoTextura& texture, const TModeloPart& section,
                     SharedPictures* pictures) {
  // The stamp is taken before the read. If the file is written meanwhile, a caller that keeps this
  // stamp holds an older one than the disk, and the next refresh sees the difference.
  texture.FileStamp = files::ModificationStamp(texture.Filename);
  texture.Missing = texture.FileStamp == -1;
  // Cleared before the early return, so a missing file does not carry the error of an earlier
  // read.
  texture.LoadError.clear();
  if (texture.Missing) return false;
  try {
    if (pictures)
      texture.Image = pictures->Load(texture.Filename, texture.FileStamp, section);
    else
      texture.Image = SharedBitmap(LoadTextureImage(texture.Filename, section));
    return true;
  } catch (const std::exception& e) {
    texture.LoadError = e.what();
    return false;
  }
}

std::string DescribeUnreadable(const TObjetoTextura& texture) {
  // Missing is tested first because LoadError may be empty or left from an earlier read. Errors
  // from LoadTextureImage already name the file and need no prefix.
  if (texture.Missing) return "\"" + texture.Filename + "\": the file is missing";
  return texture.LoadError;
}

namespace {

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// For a picture that cannot be written in its own format: the PNG beside it, when the user
// agrees; nothing otherwise.
std::optional<std::string> AskSaveAsPng(const std::string& path, ImageFormat format,
                                        Dialogs& dialogs) {
  const std::string png = files::ChangeFileExt(path, ".png");
  const std::string what =
      format == ImageFormat::Unknown
          ? std::string(" is not of a picture format Korvane writes.")
          : std::string(" is a ") + ImageFormatName(format) +
                " picture, a format Korvane does not write without losing detail.";
  std::string text = "The texture file " + Quoted(path) + what + " Save the edits as " +
                     Quoted(png) + " instead? The project then uses that file.";
  // Replacing an existing PNG is part of the same question, so one Yes covers both the switch of
  // file and the overwrite.
  if (files::FileExists(png)) text += " The file " + Quoted(png) + " exists and will be replaced.";
  if (dialogs.MessageBox(text, "WARNING", MsgIcon::Warning, MsgButtons::YesNo) != MsgResult::Yes)
    return std::nullopt;
  return png;
}

}  // namespace

bool SaveTextureFile(TObjetoTextura& texture, Dialogs& dialogs) {
  if (!texture.Image) return false;
  // Work goes on with a copy of the name. Filename changes only after the write succeeds, so a
  // declined or failed save leaves the texture on its old file with Modified untouched.
  std::string path = texture.Filename;
  const ImageFormat format = ImageFormatForExtension(files::ExtractFileExt(path));
  if (!CanWriteImageFormat(format)) {
    auto png = AskSaveAsPng(path, format, dialogs);
    if (!png) return false;
    path = *png;
  }
  try {
    WriteImageFile(path, *texture.Image);
  } catch (const std::exception& e) {
    dialogs.MessageBox("The texture file " + Quoted(path) + " could not be saved: " + e.what(),
                       "ERROR", MsgIcon::Error);
    return false;
  }
  texture.Filename = path;
  // Taking the new stamp keeps the refresh from reloading what was just written.
  texture.FileStamp = files::ModificationStamp(path);
  texture.Modified = false;
  // Counts up after a save and after a reload alike.
  ++texture.FileVersion;
  return true;
}

bool WrongSize(const Bitmap& picture, const TModeloPart& section) {
  return section.Width > 0 && section.Height > 0 &&
         (picture.Width() != section.Width || picture.Height() != section.Height);
}

std::optional<std::string> SizeRefusal(const Bitmap& picture, const std::string& sectionName,
                                       const TModeloPart& section) {
  return SizeRefusal(picture.Width(), picture.Height(), sectionName, section);
}

// The picture may go in when its size fits, when the section demands none, or when the section
// allows resampling. For a 64x64 section a 128x64 picture gives a message only if CannotResample
// is set; the size printed is the section's, not the picture's.
std::optional<std::string> SizeRefusal(int width, int height, const std::string& sectionName,
                                       const TModeloPart& section) {
  const bool wrongSize = section.Width > 0 && section.Height > 0 &&
                         (width != section.Width || height != section.Height);
  if (!wrongSize || !section.Has(TModeloPart::CannotResample)) return std::nullopt;
  return "A texture on section \"" + sectionName + "\"" +
         Format(
             " does not have the right size (%dx%d) and its marked as No Resizable in the model.",
             {section.Width, section.Height}) +
         "\r\nPlease remove the texture, resize it and load again.";
}

void FitToSection(Bitmap& bitmap, const std::string& sectionName, const TModeloPart& section,
                  Dialogs& dialogs, bool highRes) {
  try {
    ConvertForSection(bitmap, section);
    // An empty bitmap leaves here, before anything tries to resample it.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || !WrongSize(bitmap, section)) return;
    if (FitShowsMessage(bitmap, section, highRes)) {
      // SizeRefusal can be dereferenced because FitShowsMessage includes all of its conditions. A
      // condition loosened in one must be loosened in the other.
      dialogs.MessageBox(*SizeRefusal(bitmap, sectionName, section), "ERROR", MsgIcon::Error);
      return;
    }
    // The result is built apart from the source, so a failed Lanczos pass still leaves the whole
    // bitmap for the plain stretch.
    Bitmap resized;
    try {
      resized = ResampleLanczos3(bitmap, section.Width, section.Height);
    } catch (const std::exception&) {
      resized = StretchNearest(bitmap.ConvertedTo24(), section.Width, section.Height);
    }
    bitmap = std::move(resized);
  } catch (const std::exception&) {
    // The bitmap stays as far as the steps got.
  }
}

bool FitShowsMessage(const Bitmap& bitmap, const TModeloPart& section, bool highRes) {
  return FitShowsMessage(bitmap.Width(), bitmap.Height(), section, highRes);
}

// With highRes set this is false even for a section marked CannotResample, and FitToSection then
// goes on to reduce the bitmap.
bool FitShowsMessage(int width, int height, const TModeloPart& section, bool highRes) {
  return section.Width > 0 && section.Height > 0 && width > 0 && height > 0 &&
         (width != section.Width || height != section.Height) &&
         section.Has(TModeloPart::CannotResample) && !highRes;
}

int HighResMultiple(const Bitmap& image, const TModeloPart& section) {
  return HighResMultiple(image.Width(), image.Height(), section);
}

// For a 64x32 section, 256x128 gives 4 on both sides, and 4 & 3 is 0, so the result is 4. 192x96
// gives 3, and 3 & 2 is not 0, so the result is 0. 256x64 fails because its factors are 4 and 2.
// An equal width is turned away first, so 1 is not returned.
int HighResMultiple(int width, int height, const TModeloPart& section) {
  if (section.Width <= 0 || section.Height <= 0 || width <= section.Width) return 0;
  if (width % section.Width != 0 || height % section.Height != 0) return 0;
  const int factor = width / section.Width;
  if (height / section.Height != factor || (factor & (factor - 1)) != 0) return 0;
  return factor;
}

bool TextureRefresher::RefreshTextures(ArbolTexturas& tree, Dialogs& dialogs) {
  if (running_) return false;
  running_ = true;
  // Clears running_ on every way out, exceptions included; a flag left set would make each later
  // refresh return at once.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};

  bool changed = false;
  // Textures naming the same changed file share its new picture again.
  SharedPictures pictures;
  // Created at the first picture that is reloaded, so a refresh that finds nothing to read shows
  // no progress and does not hold the window.
  std::optional<LongWork> work;
  bool held = false;
  // Ends the work first and then lets the window go, also when something throws. It is declared
  // after work and held, so it is destroyed before them.
  struct Release {
    std::optional<LongWork>& work;
    bool& held;
    const std::function<void(bool)>& hold;
    ~Release() {
      work.reset();
      if (held && hold) hold(false);
    }
  } release{work, held, HoldWindow};
  for (TreeNode* node : tree.Nodes()) {
    TObjetoTextura* texture = node->Texture();
    if (node->Level() != 3 || !texture) continue;
    int64_t stamp = files::ModificationStamp(texture->Filename);
    // Any difference counts, an older stamp too. A file already known to be gone has -1 on both
    // sides and is passed over without a second warning.
    if (stamp == texture->FileStamp) continue;
    const TModeloPart* part = node->Parent() ? node->Parent()->Part() : nullptr;
    if (stamp == -1) {
      dialogs.MessageBox("The texture file " + Quoted(texture->Filename) + " has been deleted!",
                         "WARNING", MsgIcon::Warning);
      texture->Missing = true;
    } else if (texture->Modified &&
               dialogs.MessageBox(
                   "The texture file " + Quoted(texture->Filename) +
                       " has changed on disk, and the texture has edits that are not saved. "
                       "Reload the file and lose the edits?\r\n(No keeps the edits; the next "
                       "save writes them over the file.)",
                   "WARNING", MsgIcon::Warning, MsgButtons::YesNo) != MsgResult::Yes) {
      // The edits stay, and this version of the file is not asked about again.
    } else if (part) {
      if (!work) {
        // The window takes no input while a picture decodes aside: nothing may paint the
        // texture being replaced.
        if (HoldWindow) HoldWindow(true);
        held = true;
        work.emplace(dialogs, "Reloading textures...");
      }
      SharedBitmap before = std::move(texture->Image);
      const bool modifiedBefore = texture->Modified;
      // Read into a texture of its own, which nothing on the window's side can see meanwhile.
      TObjetoTextura fresh;
      fresh.Filename = texture->Filename;
      const bool read = work->Aside([&] { return ReadTextureFile(fresh, *part, &pictures); });
      // Missing and LoadError are taken over even when the read failed, so they describe the
      // latest attempt while the old picture may still be shown.
      texture->Missing = fresh.Missing;
      texture->LoadError = std::move(fresh.LoadError);
      if (read) texture->Image = std::move(fresh.Image);
      // A file caught mid-write keeps the old picture; the next change reloads it.
      if (read) {
        texture->Modified = false;
        ++texture->FileVersion;
        // The texture already holds the new picture and Modified is cleared, so the old picture
        // and flag are passed as arguments. A texture that had no picture is not reported.
        if (OnReplaced && before) OnReplaced(node, std::move(before), modifiedBefore);
      } else if (!texture->Image) {
        texture->Image = std::move(before);
      }
    }
    // Reached from each branch, so this version of the file counts as dealt with whether it was
    // reloaded, declined, unreadable or deleted.
    texture->FileStamp = files::ModificationStamp(texture->Filename);
    changed = true;
  }
  if (changed) {
    TreeNode* selected = tree.FirstSelected();
    if (selected && selected->Level() == 3 && ReshowSelection) ReshowSelection();
  }
  return changed;
}

}  // namespace korvane
