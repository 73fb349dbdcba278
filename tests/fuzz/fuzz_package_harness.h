// The harness of the object reader targets: a tiny package held in memory around the fuzzed
// object data. The first input byte configures it: bits 0-2 choose the package version from
// the target's list, bits 3-4 the game, bit 5 the state-frame flag (the target may use bit 6);
// the rest is the object's data, which starts at file offset kFuzzDataOffset, so absolute
// offsets inside seed files hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/bitmap.h"
#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"

namespace korvane::fuzz {

inline constexpr int32_t kFuzzDataOffset = 128;
inline constexpr uint8_t kFuzzGames[4] = {kGameUnknown, kGameUnrealTournament, kGameDeusEx,
                                          kGameUndying};

struct FuzzConfig {
  uint16_t Version = 0;
  uint8_t Game = kGameUnknown;
  int32_t ObjectFlags = 0;  // of the exports that hold the fuzzed data
};

inline FuzzConfig ReadFuzzConfig(uint8_t config, const std::array<uint16_t, 8>& versions) {
  return {versions[config & 7], kFuzzGames[(config >> 3) & 3],
          (config & 0x20) ? kUTObjectFlagHasStack : 0};
}

// An export: its class (an index into the target's classes), its name (one of the table's),
// and fixed data, or none to hold the fuzzed data.
struct FuzzExport {
  size_t ClassIndex = 0;
  std::string_view Name = "Obj";
  const std::vector<uint8_t>* Data = nullptr;
};

// One export named Obj of each class, all over the fuzzed data.
inline std::vector<FuzzExport> FuzzedExportPerClass(size_t classCount) {
  std::vector<FuzzExport> exports;
  for (size_t i = 0; i < classCount; ++i) exports.push_back({i});
  return exports;
}

// Names: None, Core, Engine, Package, Class, Obj, the classes, then extraNames. Imports: the
// Core and Engine packages, then each class inside Engine. Fixed export data follows the
// fuzzed data.
inline std::vector<uint8_t> BuildFuzzPackage(const FuzzConfig& config,
                                             const std::vector<std::string_view>& classes,
                                             const std::vector<std::string_view>& extraNames,
                                             const std::vector<FuzzExport>& exports,
                                             const uint8_t* data, size_t size) {
  std::vector<std::string_view> names = {"None", "Core", "Engine", "Package", "Class", "Obj"};
  names.insert(names.end(), classes.begin(), classes.end());
  names.insert(names.end(), extraNames.begin(), extraNames.end());
  auto nameIndex = [&](std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int32_t>(i);
    return 0;
  };
  const int32_t classCount = static_cast<int32_t>(classes.size());
  const int32_t exportCount = static_cast<int32_t>(exports.size());
  const uint16_t version = config.Version;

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
  while (w.Size() < static_cast<size_t>(kFuzzDataOffset)) w.WriteByte(0);
  w.WriteBytes(data, size);
  std::vector<int32_t> fixedOffsets;
  for (const FuzzExport& e : exports) {
    fixedOffsets.push_back(static_cast<int32_t>(w.Size()));
    if (e.Data) w.WriteBytes(*e.Data);
  }

  w.PatchInt32(16, static_cast<int32_t>(w.Size()));
  for (std::string_view n : names) {
    const std::string text(n);
    if (version >= 64) w.WriteByte(static_cast<uint8_t>(text.size() + 1));
    w.WriteText(text);
    w.WriteByte(0);
    w.WriteInt32(0);
  }
  w.PatchInt32(32, static_cast<int32_t>(w.Size()));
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
  for (size_t i = 0; i < exports.size(); ++i) {
    const FuzzExport& e = exports[i];
    const int32_t dataSize = static_cast<int32_t>(e.Data ? e.Data->size() : size);
    WriteCompactIndex(w, -(3 + static_cast<int32_t>(e.ClassIndex)));
    WriteCompactIndex(w, 0);
    w.WriteInt32(0);
    WriteCompactIndex(w, nameIndex(e.Name));
    w.WriteInt32(e.Data ? 0 : config.ObjectFlags);
    WriteCompactIndex(w, dataSize);
    if (dataSize > 0) WriteCompactIndex(w, e.Data ? fixedOffsets[i] : kFuzzDataOffset);
  }
  return w.Take();
}

// KORVANE_FUZZ_VERBOSE=1 makes a target tell how each object read, for checking the seeds.
inline bool FuzzVerbose() {
  static const bool verbose = std::getenv("KORVANE_FUZZ_VERBOSE") != nullptr;
  return verbose;
}

inline void RegisterReadersOnce() {
  static const bool registered = (RegisterReaderClasses(), true);
  (void)registered;
}

// Runs `read` over an object: true when it read, false when it ended in one of the readers'
// errors, which is what bad data must end in.
template <typename Read>
bool ReadsCleanly(Read&& read) {
  try {
    read();
    return true;
  } catch (const EUTPackageError&) {
  } catch (const ReadError&) {
  } catch (const ImageError&) {
  }
  return false;
}

// Opens the package and hands each export's object to visit(index, object); a package the
// reader refuses ends the run, which is a clean outcome too.
template <typename Visit>
void ForEachFuzzObject(const char* fileName, std::vector<uint8_t> bytes, uint8_t game,
                       Visit&& visit) {
  try {
    TUTPackage package;
    package.OpenMemory(fileName, std::move(bytes), game);
    package.OpenStream();
    for (int32_t i = 0; i < package.ExportCount(); ++i)
      visit(i, package.GetExport(i)->GetInstance());
    package.CloseStream();
  } catch (const EUTPackageError&) {
  } catch (const ReadError&) {
  }
}

}  // namespace korvane::fuzz
