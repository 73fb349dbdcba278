// Owned by the texture reader; the base classes are in ut_object.h.
#include "unrealpackage/ut_texture_objects.h"

#include "unrealpackage/ut_class_factory.h"

namespace korvane {

void RegisterTextureReaderClasses(TUTClassFactory& factory) { (void)factory; }

}  // namespace korvane
