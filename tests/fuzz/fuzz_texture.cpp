// Object data read as a Texture, FireTexture and Palette of a tiny package built around it,
// beside a valid Palette export (reference 1) for format-0 levels (fuzz_package_harness.h: the
// first input byte chooses the package version, the game and the state-frame flag; the mip end
// offsets inside seed files are absolute).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_package_harness.h"
#include "unrealpackage/ut_texture_objects.h"

namespace {

using namespace korvane;

constexpr std::array<uint16_t, 8> kVersions = {61, 62, 63, 64, 69, 74, 75, 69};
const std::vector<std::string_view> kClasses = {"Palette", "Texture", "FireTexture"};
const std::vector<std::string_view> kExtraNames = {"Format", "bHasComp", "CompFormat", "Pal"};

// The fixed palette: no properties, 256 entries of grey (and the Undying trailer).
std::vector<uint8_t> PaletteData(uint16_t version, uint8_t game) {
  ByteWriter w;
  WriteCompactIndex(w, 0);
  WriteCompactIndex(w, 256);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) w.WriteByte(static_cast<uint8_t>(i));
    w.WriteByte(0xFF);
  }
  if (version > kPaletteTrailerAboveVersion && game == kPaletteTrailerGame) w.WriteInt32(0);
  return w.Take();
}

// Touches every decoded pixel row, within the sizes.
void Walk(TUTObject* object) {
  auto* texture = dynamic_cast<TUTObjectClassTexture*>(object);
  if (!texture) return;
  for (int32_t i = 0; i < texture->MipCount(); ++i) {
    const Bitmap* mip = texture->GetMip(i);
    if (!mip->Empty()) (void)mip->Pixel(mip->Width() - 1, mip->Height() - 1);
  }
  for (int32_t i = 0; i < texture->CompressedMipCount(); ++i) {
    const Bitmap* mip = texture->GetCompressedMip(i);
    if (!mip->Empty()) (void)mip->Pixel(0, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RegisterReadersOnce();
  if (size < 1) return 0;
  const fuzz::FuzzConfig config = fuzz::ReadFuzzConfig(data[0], kVersions);
  const std::vector<uint8_t> palette = PaletteData(config.Version, config.Game);
  // Pal (the fixed palette), then Obj as Texture, FireTexture and Palette.
  const std::vector<fuzz::FuzzExport> exports = {{0, "Pal", &palette}, {1}, {2}, {0}};
  fuzz::ForEachFuzzObject(
      "fuzz.utx",
      fuzz::BuildFuzzPackage(config, kClasses, kExtraNames, exports, data + 1, size - 1),
      config.Game, [&](int32_t i, TUTObject* object) {
        const bool read = fuzz::ReadsCleanly([&] {
          object->ReadObject(true);
          Walk(object);
        });
        if (fuzz::FuzzVerbose())
          std::fprintf(stderr, "%s: %s, %d bytes left\n",
                       kClasses[exports[static_cast<size_t>(i)].ClassIndex].data(),
                       read ? "read" : "failed", object->TrailingBytes);
        object->ReleaseObject();
      });
  return 0;
}
