// Owned by the texture reader; the base classes are in ut_object.h.
// Reader classes of texture and palette exports.
#pragma once

#include "unrealpackage/ut_object.h"

namespace korvane {

class TUTClassFactory;

class TUTObjectClassTexture : public TUTObject {
 public:
  using TUTObject::TUTObject;
};

class TUTObjectClassFireTexture : public TUTObjectClassTexture {
 public:
  using TUTObjectClassTexture::TUTObjectClassTexture;
};

class TUTObjectClassPalette : public TUTObject {
 public:
  using TUTObject::TUTObject;
};

// Called by RegisterReaderClasses after the whole table is laid down; a name registered
// again keeps its row (and so its place in the order).
void RegisterTextureReaderClasses(TUTClassFactory& factory);

}  // namespace korvane
