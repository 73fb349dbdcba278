#include "support/package/class_builder.h"

#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"

namespace korvane::test {

int32_t AddScriptClass(PackageBuilder& builder, std::string_view name,
                       const std::function<void(PropertyListWriter&)>& defaults, int32_t superRef) {
  ByteWriter w;
  auto index = [&](int32_t v) { WriteCompactIndex(w, v); };
  index(superRef);  // super field
  index(0);         // next
  index(0);         // script text
  index(0);         // children
  index(builder.Name(name));
  w.WriteInt32(1);
  w.WriteInt32(0);
  // The call: token, function name, two "nothing" tokens, end of arguments.
  w.WriteInt32(8);  // script size in memory bytes
  w.WriteByte(0x1B);
  index(builder.Name("PostBeginPlay"));
  w.WriteByte(0x0B);
  w.WriteByte(0x0B);
  w.WriteByte(0x16);
  for (int i = 0; i < 4; ++i) w.WriteInt32(0);  // probe and ignore masks
  w.WriteWord(0xFFFF);                          // label table
  w.WriteInt32(0);                              // state flags
  w.WriteInt32(0);                              // class flags
  for (int i = 0; i < 16; ++i) w.WriteByte(0);  // GUID
  index(0);                                     // dependencies
  index(0);                                     // package imports
  index(0);                                     // within
  index(builder.Name("User"));
  PropertyListWriter props(builder);
  defaults(props);
  props.End();
  w.WriteBytes(props.Bytes());
  return builder.AddExport(0, name, w.Take(), 0, 0, superRef);
}

}  // namespace korvane::test
