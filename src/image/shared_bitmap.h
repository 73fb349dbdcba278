// A picture held by several owners at once (the textures naming the same file, a texture and
// its undo copy), copied the first time one of them changes it: changing one owner's picture
// never changes another's. Not for sharing across threads while one of them edits.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "image/bitmap.h"

namespace korvane {

class SharedBitmap {
 public:
  SharedBitmap() = default;
  SharedBitmap(std::nullptr_t) {}
  explicit SharedBitmap(Bitmap picture) : picture_(std::make_shared<Bitmap>(std::move(picture))) {}
  // A picture no one else holds (what a reader or an edit just made).
  SharedBitmap(std::unique_ptr<Bitmap> picture) : picture_(std::move(picture)) {}

  explicit operator bool() const { return picture_ != nullptr; }
  const Bitmap& operator*() const { return *picture_; }
  const Bitmap* operator->() const { return picture_.get(); }
  const Bitmap* get() const { return picture_.get(); }
  void reset() { picture_.reset(); }

  // The picture to change in place, copied first when another owner shares it. Null stays
  // null. A reference taken here is valid until the next share or assignment.
  Bitmap& Edit() {
    if (picture_.use_count() > 1) picture_ = std::make_shared<Bitmap>(*picture_);
    return *picture_;
  }
  // Makes the picture a copy of picture, reusing its own buffer when no one shares it.
  void Assign(const Bitmap& picture) {
    if (picture_ && picture_.use_count() == 1)
      *picture_ = picture;
    else
      picture_ = std::make_shared<Bitmap>(picture);
  }
  // Whether both hold the very same picture (not only equal pixels).
  bool SharesWith(const SharedBitmap& other) const {
    return picture_ && picture_ == other.picture_;
  }
  long Owners() const { return picture_.use_count(); }

 private:
  std::shared_ptr<Bitmap> picture_;
};

}  // namespace korvane
