// Owned by the mesh reader; the base classes are in ut_object.h.
// Reader classes of mesh exports.
#pragma once

#include "unrealpackage/ut_object.h"

namespace korvane {

class TUTClassFactory;

class TUTObjectClassPrimitive : public TUTObject {
 public:
  using TUTObject::TUTObject;
};

class TUTObjectClassMesh : public TUTObjectClassPrimitive {
 public:
  using TUTObjectClassPrimitive::TUTObjectClassPrimitive;
};

// Reads exactly what a Primitive reads.
class TUTObjectClassVertMesh : public TUTObjectClassPrimitive {
 public:
  using TUTObjectClassPrimitive::TUTObjectClassPrimitive;
};

class TUTObjectClassLodMesh : public TUTObjectClassMesh {
 public:
  using TUTObjectClassMesh::TUTObjectClassMesh;
};

class TUTObjectClassSkeletalMesh : public TUTObjectClassLodMesh {
 public:
  using TUTObjectClassLodMesh::TUTObjectClassLodMesh;
};

// Not read by the program beyond the Primitive part.
class TUTObjectClassModel : public TUTObjectClassPrimitive {
 public:
  using TUTObjectClassPrimitive::TUTObjectClassPrimitive;
};

// Called by RegisterReaderClasses after the whole table is laid down; a name registered
// again keeps its row (and so its place in the order).
void RegisterMeshReaderClasses(TUTClassFactory& factory);

}  // namespace korvane
