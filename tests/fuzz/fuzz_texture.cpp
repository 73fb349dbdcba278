// Object data read as a Texture, FireTexture and Palette of a tiny package built around it,
// beside a valid Palette export (reference 1) for format-0 levels. The first input byte
// chooses the package version, the game and the state-frame flag; the rest is the object's
// data, which starts at file offset kDataOffset (so the mip end offsets inside seed files can
// be absolute).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/bitmap.h"
#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_objects.h"

namespace {

using namespace korvane;

constexpr int32_t kDataOffset = 128;
constexpr uint16_t kVersions[8] = {61, 62, 63, 64, 69, 74, 75, 69};
constexpr uint8_t kGames[4] = {kGameUnknown, kGameUnrealTournament, kGameDeusEx, kGameUndying};
// Export 1 is the fixed palette; the others hold the input.
const char* const kClasses[] = {"Palette", "Texture", "FireTexture", "Palette"};
const char* const kExtraNames[] = {"Format", "bHasComp", "CompFormat", "Pal"};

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

// Names: None, Core, Engine, Package, Class, Obj, Palette, Texture, FireTexture, Format,
// bHasComp, CompFormat, Pal.
std::vector<uint8_t> BuildPackage(uint16_t version, uint8_t game, int32_t objectFlags,
                                  const uint8_t* data, size_t size) {
  std::vector<const char*> names = {"None", "Core",    "Engine",  "Package",    "Class",
                                    "Obj",  "Palette", "Texture", "FireTexture"};
  for (const char* n : kExtraNames) names.push_back(n);
  const int32_t classCount = 3;  // Palette, Texture, FireTexture
  const int32_t exportCount = static_cast<int32_t>(std::size(kClasses));
  const std::vector<uint8_t> palette = PaletteData(version, game);

  ByteWriter w;
  w.WriteUInt32(kUTPackageSignature);
  w.WriteWord(version);
  w.WriteWord(0);
  w.WriteInt32(0);
  w.WriteInt32(static_cast<int32_t>(names.size()));
  w.WriteInt32(0);  // name offset, patched
  w.WriteInt32(exportCount);
  w.WriteInt32(0);  // export offset
  w.WriteInt32(2 + classCount);
  w.WriteInt32(0);  // import offset
  if (version >= 68) {
    for (int i = 0; i < 16; ++i) w.WriteByte(static_cast<uint8_t>(i));
    w.WriteInt32(1);
    w.WriteInt32(exportCount);
    w.WriteInt32(static_cast<int32_t>(names.size()));
  } else {
    w.WriteInt32(0);  // GUID count
    w.WriteInt32(0);
  }
  while (w.Size() < static_cast<size_t>(kDataOffset)) w.WriteByte(0);
  w.WriteBytes(data, size);
  const int32_t paletteOffset = static_cast<int32_t>(w.Size());
  w.WriteBytes(palette);

  w.PatchInt32(16, static_cast<int32_t>(w.Size()));
  for (const char* n : names) {
    const std::string text(n);
    if (version >= 64) w.WriteByte(static_cast<uint8_t>(text.size() + 1));
    w.WriteText(text);
    w.WriteByte(0);
    w.WriteInt32(0);
  }
  w.PatchInt32(32, static_cast<int32_t>(w.Size()));
  // Core and Engine packages, then each class inside Engine.
  for (int32_t pkg : {1, 2}) {
    WriteCompactIndex(w, 1);
    WriteCompactIndex(w, 3);
    w.WriteInt32(0);
    WriteCompactIndex(w, pkg);
  }
  for (int32_t i = 0; i < classCount; ++i) {
    WriteCompactIndex(w, 1);
    WriteCompactIndex(w, 4);
    w.WriteInt32(-2);
    WriteCompactIndex(w, 6 + i);
  }
  w.PatchInt32(24, static_cast<int32_t>(w.Size()));
  // Pal (the fixed palette), then Obj as Texture, FireTexture and Palette.
  WriteCompactIndex(w, -3);
  WriteCompactIndex(w, 0);
  w.WriteInt32(0);
  WriteCompactIndex(w, 12);
  w.WriteInt32(0);
  WriteCompactIndex(w, static_cast<int32_t>(palette.size()));
  WriteCompactIndex(w, paletteOffset);
  for (int32_t classRef : {-4, -5, -3}) {
    WriteCompactIndex(w, classRef);
    WriteCompactIndex(w, 0);
    w.WriteInt32(0);
    WriteCompactIndex(w, 5);
    w.WriteInt32(objectFlags);
    WriteCompactIndex(w, static_cast<int32_t>(size));
    if (size > 0) WriteCompactIndex(w, kDataOffset);
  }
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
  static const bool registered = (RegisterReaderClasses(), true);
  // KORVANE_FUZZ_VERBOSE=1 tells how each object read, for checking the seeds.
  static const bool verbose = std::getenv("KORVANE_FUZZ_VERBOSE") != nullptr;
  (void)registered;
  if (size < 1) return 0;
  const uint8_t config = data[0];
  const uint16_t version = kVersions[config & 7];
  const uint8_t game = kGames[(config >> 3) & 3];
  const int32_t flags = (config & 0x20) ? kUTObjectFlagHasStack : 0;
  try {
    TUTPackage package;
    package.OpenMemory("fuzz.utx", BuildPackage(version, game, flags, data + 1, size - 1), game);
    package.OpenStream();
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTObject* object = package.GetExport(i)->GetInstance();
      const char* outcome = "read";
      try {
        object->ReadObject(true);
        Walk(object);
      } catch (const EUTPackageError&) {
        outcome = "failed";
      } catch (const ReadError&) {
        outcome = "failed";
      } catch (const ImageError&) {
        outcome = "failed";
      }
      if (verbose)
        std::fprintf(stderr, "%s: %s, %d bytes left\n", kClasses[i], outcome,
                     object->TrailingBytes);
      object->ReleaseObject();
    }
    package.CloseStream();
  } catch (const EUTPackageError&) {
  } catch (const ReadError&) {
  }
  return 0;
}
