// Fuzz target: the portable any-map reader on arbitrary bytes. Every failure must be an ImageError
// (or the byte reader's ReadError), never a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_image_limits.h"
#include "image/image_io.h"
#include "platform/byte_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    korvane::DecodeImage({data, size}, korvane::ImageFormat::Pnm, korvane::fuzz::kFuzzImageLimits);
  } catch (const korvane::ImageError&) {
  } catch (const korvane::ReadError&) {
  }
  return 0;
}
