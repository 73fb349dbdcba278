// Owned by the mesh reader; the base classes are in ut_object.h.
#include "unrealpackage/ut_mesh_objects.h"

#include "unrealpackage/ut_class_factory.h"

namespace korvane {

void RegisterMeshReaderClasses(TUTClassFactory& factory) { (void)factory; }

}  // namespace korvane
