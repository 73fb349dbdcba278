// Decoding every mip level of every texture of a real texture-carrying package.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "shared_fixture.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_decode.h"
#include "unrealpackage/ut_texture_objects.h"

namespace {

using namespace korvane;

// Measures texture decoding in two ways. The package benchmarks share DecodeAllTextures, which
// opens the file once outside the timed loop, then reads each texture export, touches its mip
// levels and releases it. The DXT1 benchmark needs no file: it fills a block buffer once and
// decodes it on each iteration.
void DecodeAllTextures(benchmark::State& state, const char* fixture) {
  const std::optional<std::string> file = bench::SharedFixtureOrSkip(state, fixture);
  if (!file) return;
  RegisterReaderClasses();
  TUTPackage package(*file);
  package.OpenStream();  // keep the file in memory: the decoding is what is measured
  int64_t bytes = 0, pixels = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < package.ExportCount(); ++i) {
      TUTExportTableObjectData* entry = package.GetExport(i);
      // The cast gives null for an export of another class, which is then skipped.
      auto* texture = dynamic_cast<TUTObjectClassTexture*>(entry->GetInstance());
      if (!texture) continue;
      texture->ReadObject(true);
      for (int32_t m = 0; m < texture->MipCount(); ++m) {
        const Bitmap* mip = texture->GetMip(m);
        pixels += static_cast<int64_t>(mip->Width()) * mip->Height();
        benchmark::DoNotOptimize(mip->Pixels().data());
      }
      // The serialized size counts stored input, while the pixel counter measures decoded output.
      bytes += entry->SerialSize;
      texture->ReleaseObject();
    }
  }
  package.CloseStream();
  // Already summed over all iterations, so it isn't multiplied by the iteration count as the DXT1
  // total is.
  state.SetBytesProcessed(bytes);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}

void BM_DecodeTextures_Endemia(benchmark::State& state) {
  DecodeAllTextures(state, "deusex/Endemia.u");
}
void BM_DecodeTextures_Relics(benchmark::State& state) {
  DecodeAllTextures(state, "ut99/relics.u");
}
BENCHMARK(BM_DecodeTextures_Endemia)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTextures_Relics)->Unit(benchmark::kMillisecond);

// The block path, which the game packages here do not use: a 1024 x 1024 DXT1 level.
void BM_DecodeDxt1(benchmark::State& state) {
  const int size = 1024;
  // DXT1 stores each 4 x 4 block in 8 bytes, so this level has 256 x 256 blocks, 524,288 bytes.
  std::vector<uint8_t> blocks(static_cast<size_t>(TexturePixelBytes(3, size, size)));
  // The shifted term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is 1.
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
  for (auto _ : state) {
    Bitmap b = DecodeTexturePixels(3, size, size, blocks);
    benchmark::DoNotOptimize(b.Pixels().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * blocks.size());
}
BENCHMARK(BM_DecodeDxt1)->Unit(benchmark::kMillisecond);

}  // namespace
