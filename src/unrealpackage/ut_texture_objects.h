// Reader classes of texture and palette exports: a Texture's mip levels (and its compressed
// levels) decoded into bitmaps, a FireTexture's extra records, a Palette's colour table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/bitmap.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_texture_layout.h"

namespace korvane {

class TUTClassFactory;

// What a mip level declared, whether or not its pixels could be decoded.
struct UTMipLevel {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Format = 0;    // pixel format code of the level
  int32_t DataSize = 0;  // bytes of pixel data stored
  // False for a level without pixel data (size 0) or in a format that is not decoded; its
  // bitmap is then empty.
  bool Decoded = false;
  // A decoded DXT5 level's alpha, one value per pixel, rows top-down; empty otherwise.
  std::vector<uint8_t> Alpha;
};

class TUTObjectClassPalette : public TUTObject {
 public:
  using TUTObject::TUTObject;

  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  int32_t GetColorCount() const;
  // Red, green, blue and the flags byte of each entry, as stored.
  const std::vector<uint8_t>& GetColors() const;
  // The 256 colours a palettized bitmap takes (missing entries black).
  Palette CreateBitmapPalette() const;

  int32_t ColorCount = 0;
  std::vector<uint8_t> Colors;
};

class TUTObjectClassTexture : public TUTObject {
 public:
  using TUTObject::TUTObject;

  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  int32_t MipCount() const;
  // None when index is outside 0..MipCount-1.
  const Bitmap* GetMip(int32_t index) const;
  const UTMipLevel* GetMipLevel(int32_t index) const;
  int32_t CompressedMipCount() const;
  const Bitmap* GetCompressedMip(int32_t index) const;
  const UTMipLevel* GetCompressedMipLevel(int32_t index) const;

  // False: the levels are read and checked but their pixels not decoded (bitmaps stay empty,
  // Decoded false), for callers that only show what the levels are.
  bool DecodePixels = true;

  // The "Format" property (0 when absent) and "CompFormat" (3 when absent).
  int32_t Format = 0;
  bool HasComp = false;
  int32_t CompFormat = static_cast<int32_t>(kDefaultCompressedFormat);
  // The "Palette" object reference; 0 when none.
  int32_t PaletteRef = 0;

  std::vector<Bitmap> Mips;
  std::vector<UTMipLevel> MipLevels;
  std::vector<Bitmap> CompressedMips;
  std::vector<UTMipLevel> CompressedMipLevels;

 private:
  void ReadMipLevels(int32_t format, std::vector<Bitmap>& bitmaps, std::vector<UTMipLevel>& levels);
  // The palette of format-0 levels, read from the Palette export once per interpretation.
  const Palette* LevelPalette();
  void ResetTexture();

  Palette palette_;
  bool paletteRead_ = false;
  bool havePalette_ = false;
};

class TUTObjectClassFireTexture : public TUTObjectClassTexture {
 public:
  using TUTObjectClassTexture::TUTObjectClassTexture;

  void InitializeData() override;
  void InterpretData() override;
  void FreeData() override;

  // The 8-byte records after the texture data, stored as read.
  std::vector<std::array<uint8_t, kFireTextureRecordBytes>> Sparks;
};

// Called by RegisterReaderClasses after the whole table is laid down; a name registered
// again keeps its row (and so its place in the order).
void RegisterTextureReaderClasses(TUTClassFactory& factory);

}  // namespace korvane
