/*
 * Reads the serialized data of palette, texture and fire texture exports into colour tables,
 * bitmaps and per-level records. Each InterpretData first runs its base class and then goes on
 * from where the shared Reader stands, so the order of the reads is the layout of the data. For a
 * texture the properties pick the pixel format, ReadMipLevels walks the levels, and a palettized
 * level fetches its colours from another export through LevelPalette. The getters call CheckRead
 * before they touch the results.
 */
#include "unrealpackage/ut_texture_objects.h"

#include <span>
#include <string>

#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_texture_decode.h"

namespace korvane {

namespace {

// Swapping with an empty temporary gives the memory back at once; clear() would keep the capacity.
template <typename T>
void Drop(std::vector<T>& items) {
  std::vector<T>().swap(items);
}

// Formats arrive as 32-bit property values. The range test comes before the narrowing, or 259
// would be taken for format 3.
bool IsDecoded(int32_t format) {
  return format >= 0 && format <= 255 && IsDecodedTextureFormat(static_cast<uint8_t>(format));
}

}  // namespace

// ---- Palette ----

void TUTObjectClassPalette::InitializeData() {
  TUTObject::InitializeData();
  ColorCount = 0;
  Drop(Colors);
}

void TUTObjectClassPalette::FreeData() {
  ColorCount = 0;
  Drop(Colors);
  TUTObject::FreeData();
}

void TUTObjectClassPalette::InterpretData() {
  TUTObject::InterpretData();
  const int32_t count = ReadCompactIndex(Reader);
  if (count < 0) throw ReadError(kStreamReadError);
  // The count comes from the data, so it is put to RequireElements before a buffer is sized by it.
  // ColorCount is set last, so a failed read does not leave a new count without its colours.
  Reader.RequireElements(static_cast<uint64_t>(count), kPaletteEntryBytes);
  Colors = Reader.ReadBytes(static_cast<size_t>(count) * kPaletteEntryBytes);
  ColorCount = count;
  // The integer is read just to move past it, and is present only when both the version and the
  // game match.
  if (Package()->Version() > kPaletteTrailerAboveVersion &&
      Package()->Game() == kPaletteTrailerGame)
    Reader.ReadInt32();
}

int32_t TUTObjectClassPalette::GetColorCount() const {
  CheckRead();
  return ColorCount;
}

const std::vector<uint8_t>& TUTObjectClassPalette::GetColors() const {
  CheckRead();
  return Colors;
}

Palette TUTObjectClassPalette::CreateBitmapPalette() const {
  CheckRead();
  return MakeBitmapPalette(Colors);
}

// ---- Texture ----

void TUTObjectClassTexture::ResetTexture() {
  // DecodePixels is not reset here: it is the caller's choice and has to outlast a fresh read.
  Format = 0;
  HasComp = false;
  CompFormat = static_cast<int32_t>(kDefaultCompressedFormat);
  PaletteRef = 0;
  Drop(Mips);
  Drop(MipLevels);
  Drop(CompressedMips);
  Drop(CompressedMipLevels);
  Drop(palette_);
  // Clearing both flags makes the next interpretation look its palette up again.
  paletteRead_ = havePalette_ = false;
}

void TUTObjectClassTexture::InitializeData() {
  TUTObject::InitializeData();
  ResetTexture();
}

void TUTObjectClassTexture::FreeData() {
  ResetTexture();
  TUTObject::FreeData();
}

// Looks the palette up on the first call and answers later calls from palette_. paletteRead_ is
// set before the lookup, so a reference that leads to no palette is not followed again for each
// level.
const Palette* TUTObjectClassTexture::LevelPalette() {
  if (!paletteRead_) {
    paletteRead_ = true;
    // Positive references count exports from 1, so 5 means export index 4. Zero and negative
    // references name no export here.
    TUTExportTableObjectData* entry =
        PaletteRef > 0 ? Package()->GetExport(PaletteRef - 1) : nullptr;
    // Anything but a Palette export (the texture itself included) leaves the default palette.
    auto* palette = entry ? dynamic_cast<TUTObjectClassPalette*>(entry->GetInstance()) : nullptr;
    if (palette) {
      try {
        // ReadObject is matched by ReleaseObject on both the normal and the throwing path. The
        // bitmap palette is built before the release, while the colours are still there to read.
        palette->ReadObject(true);
      } catch (...) {
        palette->ReleaseObject();
        throw;
      }
      palette_ = palette->CreateBitmapPalette();
      havePalette_ = true;
      palette->ReleaseObject();
    }
  }
  return havePalette_ ? &palette_ : nullptr;
}

void TUTObjectClassTexture::ReadMipLevels(int32_t format, std::vector<Bitmap>& bitmaps,
                                          std::vector<UTMipLevel>& levels) {
  // Both vectors get one entry per level, even for a level that is not decoded, so the same index
  // names a bitmap and its record.
  const uint16_t version = Package()->Version();
  const int count = Reader.ReadByte();
  for (int i = 0; i < count; ++i) {
    const std::string where = GetObjectName() + ": mip level " + std::to_string(i);
    int64_t end = 0;
    // The stored end counts from the start of the package, while Reader positions count from the
    // start of the object: 5000 with a SerialOffset of 4200 becomes 800. The subtraction is done
    // in 64 bits so that it cannot overflow.
    if (version >= kMipEndOffsetVersion)
      end = static_cast<int64_t>(Reader.ReadInt32()) - static_cast<int64_t>(SerialOffset);
    const int32_t size = ReadCompactIndex(Reader);
    if (size < 0) throw ReadError(where + " has a negative size");
    const int64_t start = static_cast<int64_t>(Reader.Position());
    // Older packages store no end, so it follows from the size: start 40 and size 64 give 104.
    if (version < kMipEndOffsetVersion) end = start + size;
    // The pixels lie between the size and the end; the width and height follow the end.
    if (end < start || end > static_cast<int64_t>(Reader.Size()))
      throw ReadError(where + " ends outside the object's data");
    // Jumps over the pixels to the dimensions. The pixels are later taken straight from
    // Reader.Data(), which leaves the position ready for the next level.
    Reader.Seek(static_cast<size_t>(end));
    UTMipLevel level;
    level.Format = format;
    level.DataSize = size;
    level.Width = Reader.ReadInt32();
    level.Height = Reader.ReadInt32();
    // These two bytes are not kept, but must be consumed or the next level would start two bytes
    // early.
    Reader.ReadByte();
    Reader.ReadByte();

    Bitmap bitmap;
    // Levels that fail this test skip the checks below, so their recorded width and height can be
    // any value, negative ones included.
    if (size > 0 && IsDecoded(format)) {
      const std::string dimensions =
          std::to_string(level.Width) + "x" + std::to_string(level.Height);
      if (level.Width < 0 || level.Height < 0)
        throw ReadError(where + " has a negative size " + dimensions);
      // The product is taken in 64 bits, since two sides that each fit in 32 bits can have a
      // product that does not. Later size calculations rely on these limits.
      if (level.Width > kMaxTextureDimension || level.Height > kMaxTextureDimension ||
          int64_t{level.Width} * level.Height > kTextureLimits.MaxPixels)
        throw ReadError(where + " has an unsupported size " + dimensions);
      const uint8_t code = static_cast<uint8_t>(format);
      const int64_t needed = TexturePixelBytes(code, level.Width, level.Height);
      // More bytes than the size needs is as damaged as fewer: the recorded size is wrong,
      // and a picture made from it would be made up.
      if (needed != end - start)
        throw ReadError(where + " is damaged: " + dimensions + " in format " +
                        std::to_string(format) + " needs " + std::to_string(needed) +
                        " bytes of pixels, " + std::to_string(end - start) + " are stored");
      if (DecodePixels) {
        // The palette export is opened only for P8 levels, so damage in it cannot stop a texture
        // of another format from being read.
        const Palette* palette =
            code == static_cast<uint8_t>(UTTextureFormat::P8) ? LevelPalette() : nullptr;
        // The span points into the reader's own buffer without copying, so it is used up here and
        // not stored.
        const std::span<const uint8_t> pixels(Reader.Data() + start,
                                              static_cast<size_t>(end - start));
        bitmap = DecodeTexturePixels(code, level.Width, level.Height, pixels, palette);
        level.Alpha = DecodeTextureAlpha(code, level.Width, level.Height, pixels);
        level.Decoded = true;
      }
    }
    bitmaps.push_back(std::move(bitmap));
    levels.push_back(level);
  }
}

void TUTObjectClassTexture::InterpretData() {
  TUTObject::InterpretData();
  Format = Properties.GetPropertyValueOrZero(kTexturePropertyFormat).AsInteger();
  PaletteRef = Properties.GetPropertyValueOrZero(kTexturePropertyPalette).AsInteger();
  HasComp = Properties.GetPropertyValue(kTexturePropertyHasComp, false).AsBoolean();
  CompFormat = Properties
                   .GetPropertyValue(kTexturePropertyCompFormat,
                                     static_cast<int32_t>(kDefaultCompressedFormat))
                   .AsInteger();
  // The compressed levels follow the plain ones directly, so the first call must consume its
  // levels completely before the second starts.
  ReadMipLevels(Format, Mips, MipLevels);
  if (HasComp) ReadMipLevels(CompFormat, CompressedMips, CompressedMipLevels);
}

int32_t TUTObjectClassTexture::MipCount() const {
  CheckRead();
  return static_cast<int32_t>(Mips.size());
}

const Bitmap* TUTObjectClassTexture::GetMip(int32_t index) const {
  CheckRead();
  if (index < 0 || static_cast<size_t>(index) >= Mips.size()) return nullptr;
  // The pointer leads into Mips and is good only until the object is freed, initialized or
  // interpreted again.
  return &Mips[static_cast<size_t>(index)];
}

const UTMipLevel* TUTObjectClassTexture::GetMipLevel(int32_t index) const {
  CheckRead();
  if (index < 0 || static_cast<size_t>(index) >= MipLevels.size()) return nullptr;
  return &MipLevels[static_cast<size_t>(index)];
}

int32_t TUTObjectClassTexture::CompressedMipCount() const {
  CheckRead();
  return static_cast<int32_t>(CompressedMips.size());
}

const Bitmap* TUTObjectClassTexture::GetCompressedMip(int32_t index) const {
  CheckRead();
  if (index < 0 || static_cast<size_t>(index) >= CompressedMips.size()) return nullptr;
  return &CompressedMips[static_cast<size_t>(index)];
}

const UTMipLevel* TUTObjectClassTexture::GetCompressedMipLevel(int32_t index) const {
  CheckRead();
  if (index < 0 || static_cast<size_t>(index) >= CompressedMipLevels.size()) return nullptr;
  return &CompressedMipLevels[static_cast<size_t>(index)];
}

// ---- FireTexture ----

void TUTObjectClassFireTexture::InitializeData() {
  TUTObjectClassTexture::InitializeData();
  Drop(Sparks);
}

void TUTObjectClassFireTexture::FreeData() {
  Drop(Sparks);
  TUTObjectClassTexture::FreeData();
}

void TUTObjectClassFireTexture::InterpretData() {
  // The records start where the texture's last level ends, so the base class has to read first.
  TUTObjectClassTexture::InterpretData();
  const int32_t count = ReadCompactIndex(Reader);
  if (count < 0) throw ReadError(kStreamReadError);
  Reader.RequireElements(static_cast<uint64_t>(count), kFireTextureRecordBytes);
  Sparks.resize(static_cast<size_t>(count));
  for (auto& s : Sparks) Reader.ReadBuffer(s.data(), s.size());
}

// RegisterReaderClasses already maps every texture class name to these readers; nothing to add.
void RegisterTextureReaderClasses(TUTClassFactory& factory) {
  (void)factory;
}

}  // namespace korvane
