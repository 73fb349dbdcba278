// Walks script code from the input. The first byte picks the package version (the layouts
// change at 61, 62 and 64); the rest is the token stream, walked until it ends or fails.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_bytecode.h"
#include "unrealpackage/ut_package.h"

namespace {

class FuzzSource : public korvane::ScriptCodeSource {
 public:
  explicit FuzzSource(uint16_t version) : version_(version) {}
  uint16_t ScriptVersion() const override { return version_; }
  int32_t ReadObjectReference(korvane::ByteReader& code) override {
    return korvane::ReadCompactIndex(code);
  }
  std::string ReadNameReference(korvane::ByteReader& code) override {
    static const char* const names[] = {"None", "Begin", "Loop"};
    int32_t i = korvane::ReadCompactIndex(code);
    return i >= 0 && i < 3 ? names[i] : "";
  }

 private:
  uint16_t version_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const uint16_t versions[] = {61, 62, 64, 69};
  FuzzSource source(versions[data[0] % 4]);
  korvane::ScriptWalker walker(source);
  korvane::ByteReader code(data + 1, size - 1);
  try {
    walker.WalkScript(code, std::numeric_limits<int32_t>::max());
  } catch (const korvane::EUTPackageError&) {
  } catch (const korvane::ReadError&) {
  }
  return 0;
}
