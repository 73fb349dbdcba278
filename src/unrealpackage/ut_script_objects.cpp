// Owned by the script reader; the base classes are in ut_object.h.
#include "unrealpackage/ut_script_objects.h"

#include "unrealpackage/ut_class_factory.h"

namespace korvane {

void RegisterScriptReaderClasses(TUTClassFactory& factory) { (void)factory; }

}  // namespace korvane
