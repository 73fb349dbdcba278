/*
 * Keeps the table that turns an export's class name into a reader object, and fills it with the
 * known readers. Register and Find both lower-case the name, and Create falls back to the plain
 * TUTObject when no creator is found. UTClassFactory hands out one table for the whole process.
 * RegisterReaderClasses has to run before the first Create through it, since an empty table gives
 * every class the plain reader.
 */
#include "unrealpackage/ut_class_factory.h"

#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_other_objects.h"
#include "unrealpackage/ut_script_objects.h"
#include "unrealpackage/ut_texture_objects.h"
#include "util/strings.h"

namespace korvane {

void TUTClassFactory::Register(std::string_view className, TUTObjectCreator creator) {
  std::string key = LowerCase(className);
  // Searching before adding keeps one row per name. A later registration replaces the creator in
  // place, so the order seen through Rows() does not change.
  for (Row& row : rows_) {
    if (row.ClassName == key) {
      row.Creator = creator;
      return;
    }
  }
  // The key is moved only here, once the search no longer needs it.
  rows_.push_back({std::move(key), creator});
}

TUTObjectCreator TUTClassFactory::Find(std::string_view className) const {
  // The comparison below is exact, so case is ignored only because both sides are lower-cased:
  // "LodMesh" and "LODMESH" both look for "lodmesh".
  std::string key = LowerCase(className);
  for (const Row& row : rows_)
    if (row.ClassName == key) return row.Creator;
  return nullptr;
}

std::unique_ptr<TUTObject> TUTClassFactory::Create(std::string_view className, TUTPackage* package,
                                                   int32_t exportIndex) const {
  TUTObjectCreator creator = Find(className);
  // Covers a name without a row and also a row registered with a null creator, as Find returns
  // nullptr for both.
  if (!creator) creator = &CreateUTObject<TUTObject>;
  // Creators made from CreateUTObject reset the reader's data but do not interpret it; that is a
  // separate step for the caller.
  return creator(package, exportIndex);
}

TUTClassFactory& UTClassFactory() {
  // Built on the first call, and only once even if several threads arrive together. That covers
  // construction alone: Register and Find take no lock.
  static TUTClassFactory factory;
  return factory;
}

void RegisterReaderClasses() {
  // Running this again adds no rows for these names, but puts these creators back over any
  // registered since, before the hooks at the end run again.
  TUTClassFactory& f = UTClassFactory();
  // The rows in their fixed order; the empty name is a class export (class reference 0).
  f.Register("Palette", &CreateUTObject<TUTObjectClassPalette>);
  f.Register("Font", &CreateUTObject<TUTObjectClassFont>);
  f.Register("Texture", &CreateUTObject<TUTObjectClassTexture>);
  f.Register("FireTexture", &CreateUTObject<TUTObjectClassFireTexture>);
  // These names share the general texture reader; a later Register for one of them would replace
  // it.
  for (const char* name :
       {"IceTexture", "WaterTexture", "WaveTexture", "WetTexture", "ScriptedTexture"})
    f.Register(name, &CreateUTObject<TUTObjectClassTexture>);
  // Lookup knows nothing of inheritance, so every class in a chain needs its own row. Without the
  // "SkeletalMesh" row such an export would get the plain reader, not the LodMesh one.
  f.Register("Primitive", &CreateUTObject<TUTObjectClassPrimitive>);
  f.Register("Mesh", &CreateUTObject<TUTObjectClassMesh>);
  f.Register("LodMesh", &CreateUTObject<TUTObjectClassLodMesh>);
  f.Register("SkeletalMesh", &CreateUTObject<TUTObjectClassSkeletalMesh>);
  f.Register("VertMesh", &CreateUTObject<TUTObjectClassVertMesh>);
  f.Register("Animation", &CreateUTObject<TUTObjectClassAnimation>);
  f.Register("MeshAnimation", &CreateUTObject<TUTObjectClassMeshAnimation>);
  f.Register("Brush", &CreateUTObject<TUTObjectClassBrush>);
  f.Register("Mover", &CreateUTObject<TUTObjectClassMover>);
  f.Register("Model", &CreateUTObject<TUTObjectClassModel>);
  f.Register("Polys", &CreateUTObject<TUTObjectClassPolys>);
  f.Register("Sound", &CreateUTObject<TUTObjectClassSound>);
  f.Register("Music", &CreateUTObject<TUTObjectClassMusic>);
  f.Register("", &CreateUTObject<TUTObjectClassClass>);
  f.Register("TextBuffer", &CreateUTObject<TUTObjectClassTextBuffer>);
  f.Register("Field", &CreateUTObject<TUTObjectClassField>);
  f.Register("Const", &CreateUTObject<TUTObjectClassConst>);
  f.Register("Enum", &CreateUTObject<TUTObjectClassEnum>);
  f.Register("Property", &CreateUTObject<TUTObjectClassProperty>);
  f.Register("ByteProperty", &CreateUTObject<TUTObjectClassByteProperty>);
  f.Register("IntProperty", &CreateUTObject<TUTObjectClassIntProperty>);
  f.Register("BoolProperty", &CreateUTObject<TUTObjectClassBoolProperty>);
  f.Register("FloatProperty", &CreateUTObject<TUTObjectClassFloatProperty>);
  f.Register("ObjectProperty", &CreateUTObject<TUTObjectClassObjectProperty>);
  f.Register("ClassProperty", &CreateUTObject<TUTObjectClassClassProperty>);
  f.Register("NameProperty", &CreateUTObject<TUTObjectClassNameProperty>);
  f.Register("StructProperty", &CreateUTObject<TUTObjectClassStructProperty>);
  f.Register("StrProperty", &CreateUTObject<TUTObjectClassStrProperty>);
  f.Register("ArrayProperty", &CreateUTObject<TUTObjectClassArrayProperty>);
  f.Register("FixedArrayProperty", &CreateUTObject<TUTObjectClassFixedArrayProperty>);
  f.Register("MapProperty", &CreateUTObject<TUTObjectClassMapProperty>);
  f.Register("StringProperty", &CreateUTObject<TUTObjectClassStringProperty>);
  f.Register("Struct", &CreateUTObject<TUTObjectClassStruct>);
  f.Register("Function", &CreateUTObject<TUTObjectClassFunction>);
  f.Register("State", &CreateUTObject<TUTObjectClassState>);
  f.Register("Class", &CreateUTObject<TUTObjectClassClass>);
  // The fallback in Create would pick the same reader, but with a row Find returns a creator and
  // the name appears in Rows().
  f.Register("Package", &CreateUTObject<TUTObject>);
  f.Register("LevelBase", &CreateUTObject<TUTObjectClassLevelBase>);
  f.Register("Level", &CreateUTObject<TUTObjectClassLevel>);

  // Each reader's own hook; names registered again keep their rows.
  RegisterTextureReaderClasses(f);
  // The hooks come after the rows above so that a creator they register for the same name wins.
  RegisterMeshReaderClasses(f);
  RegisterScriptReaderClasses(f);
}

}  // namespace korvane
