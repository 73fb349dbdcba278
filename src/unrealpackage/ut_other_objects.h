// Reader classes registered for exports the program never reads beyond the base part.
#pragma once

#include "unrealpackage/ut_object.h"

namespace korvane {

// Defines reader classes that add nothing to their parents: each inherits the constructors and
// reads an object exactly as its parent does.
#define KORVANE_UT_PLAIN_READER(Name, Parent) \
  class Name : public Parent {                \
   public:                                    \
    using Parent::Parent;                     \
  };

// A parent has to be defined before its child, so the classes derived from TUTObject come first
// and the three built on Brush, LevelBase and Animation follow.
KORVANE_UT_PLAIN_READER(TUTObjectClassSound, TUTObject)
KORVANE_UT_PLAIN_READER(TUTObjectClassMusic, TUTObject)
KORVANE_UT_PLAIN_READER(TUTObjectClassFont, TUTObject)
KORVANE_UT_PLAIN_READER(TUTObjectClassTextBuffer, TUTObject)
KORVANE_UT_PLAIN_READER(TUTObjectClassPolys, TUTObject)
KORVANE_UT_PLAIN_READER(TUTObjectClassBrush, TUTObject)
KORVANE_UT_PLAIN_READER(TUTObjectClassLevelBase, TUTObject)
KORVANE_UT_PLAIN_READER(TUTObjectClassAnimation, TUTObject)
KORVANE_UT_PLAIN_READER(TUTObjectClassMover, TUTObjectClassBrush)
KORVANE_UT_PLAIN_READER(TUTObjectClassLevel, TUTObjectClassLevelBase)
KORVANE_UT_PLAIN_READER(TUTObjectClassMeshAnimation, TUTObjectClassAnimation)

#undef KORVANE_UT_PLAIN_READER

}  // namespace korvane
