// PNG decoding by PngFile against libpng (its time includes the same
// conversion to RGB565 and alpha weights) on the same files: an 800 x 480
// RGBA picture, a paletted icon sheet and a grey picture; and the inflate
// stream against zlib's inflate alone on 32 MiB of mixed data at level 6.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchMode.h"
#include "ostrellib/graphic/AgzipI.h"
#include "ostrellib/graphic/PngFile.h"
#include "tests/images/PngWriter.h"

using png_fixtures::Bytes;

namespace {

// Photo-like samples: smooth gradients with a little noise.
Bytes PhotoSamples(const png_fixtures::PngSpec& spec, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes samples = png_fixtures::SmoothSamples(spec);
  for (uint8_t& b : samples) {
    b = static_cast<uint8_t>(b + random() % 4);
  }
  return samples;
}

const Bytes& RgbaPicture() {
  static const Bytes file = [] {
    png_fixtures::PngSpec spec;
    spec.width = 800;
    spec.height = 480;
    spec.colourType = 6;
    spec.filters = PNG_ALL_FILTERS;
    return png_fixtures::WritePng(spec, PhotoSamples(spec, 1));
  }();
  return file;
}

// 16 x 8 icons of 32 x 32 pixels, each a few flat shapes from a 64-colour palette.
const Bytes& IconSheet() {
  static const Bytes file = [] {
    png_fixtures::PngSpec spec;
    spec.width = 512;
    spec.height = 256;
    spec.colourType = 3;
    spec.level = 9;
    for (uint32_t i = 0; i < 64; ++i) {
      spec.palette.push_back((i * 0x3F1D27) & 0xFFFFFF);
    }
    Bytes samples(size_t{spec.width} * spec.height);
    for (uint32_t y = 0; y < spec.height; ++y) {
      for (uint32_t x = 0; x < spec.width; ++x) {
        const uint32_t icon = (y / 32) * 16 + x / 32;
        const uint32_t dx = x % 32;
        const uint32_t dy = y % 32;
        const bool ring = (dx - 16) * (dx - 16) + (dy - 16) * (dy - 16) < 150;
        const bool bar = dy > 24 && dx > 4 && dx < 28;
        samples[size_t{y} * spec.width + x] = static_cast<uint8_t>(ring ? icon % 64 : bar ? (icon * 7) % 64 : 0);
      }
    }
    return png_fixtures::WritePng(spec, samples);
  }();
  return file;
}

const Bytes& GreyPicture() {
  static const Bytes file = [] {
    png_fixtures::PngSpec spec;
    spec.width = 800;
    spec.height = 480;
    spec.colourType = 0;
    spec.filters = PNG_ALL_FILTERS;
    return png_fixtures::WritePng(spec, PhotoSamples(spec, 2));
  }();
  return file;
}

void DecodeOurs(benchmark::State& state, const Bytes& file) {
  for (auto _ : state) {
    PngFile png;
    if (!png.LoadFromMemory(file.data(), file.size())) {
      state.SkipWithError("does not decode");
      return;
    }
    benchmark::DoNotOptimize(png.GetImage()->pixels[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

struct ReadCursor {
  const Bytes* file;
  size_t at;
};

void ReadFromBytes(png_structp png, png_bytep data, size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  std::memcpy(data, cursor->file->data() + cursor->at, length);
  cursor->at += length;
}

// libpng expanding to 8-bit RGB(A), then the same conversion as ours.
void DecodeLibpng(benchmark::State& state, const Bytes& file) {
  std::vector<uint16_t> pixels;
  std::vector<uint8_t> alpha;
  std::vector<uint8_t> rows;
  std::vector<png_bytep> rowPointers;
  for (auto _ : state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_read_struct(&png, &info, nullptr);
      state.SkipWithError("libpng failed");
      return;
    }
    ReadCursor cursor{&file, 0};
    png_set_read_fn(png, &cursor, ReadFromBytes);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    rows.resize(rowBytes * height);
    rowPointers.resize(height);
    for (uint32_t y = 0; y < height; ++y) {
      rowPointers[y] = rows.data() + y * rowBytes;
    }
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    const size_t count = size_t{width} * height;
    pixels.resize(count);
    alpha.resize(channels == 4 ? count : 0);
    const uint8_t* p = rows.data();
    for (size_t i = 0; i < count; ++i, p += channels) {
      pixels[i] = Rgb888ToRgb565((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
      if (channels == 4) {
        alpha[i] = static_cast<uint8_t>((p[3] * 17) >> 8);
      }
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::DoNotOptimize(alpha.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_PngRgba_PngFile(benchmark::State& state) { DecodeOurs(state, RgbaPicture()); }
void BM_PngRgba_Libpng(benchmark::State& state) { DecodeLibpng(state, RgbaPicture()); }
void BM_PngIconSheet_PngFile(benchmark::State& state) { DecodeOurs(state, IconSheet()); }
void BM_PngIconSheet_Libpng(benchmark::State& state) { DecodeLibpng(state, IconSheet()); }
void BM_PngGrey_PngFile(benchmark::State& state) { DecodeOurs(state, GreyPicture()); }
void BM_PngGrey_Libpng(benchmark::State& state) { DecodeLibpng(state, GreyPicture()); }

BENCHMARK(BM_PngRgba_PngFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngRgba_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngIconSheet_PngFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngIconSheet_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngGrey_PngFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngGrey_Libpng)->Unit(benchmark::kMillisecond);

const size_t kMixedSize = lmv::bench::FullOrSmoke(size_t{32} << 20, size_t{2} << 20);

// 32 MiB of mixed data (text-like runs of words, random stretches, zero
// runs and repeats from far back), compressed at level 6 once.
struct MixedStream {
  MixedStream() {
    std::mt19937 random(3);
    Bytes data;
    data.reserve(kMixedSize);
    const char* words[] = {"route ", "map ", "voice ", "package ", "skin ", "\n", "version=3 "};
    while (data.size() < kMixedSize) {
      switch (random() % 4) {
        case 0:
          for (int i = 0; i < 200; ++i) {
            const char* w = words[random() % 7];
            data.insert(data.end(), w, w + std::strlen(w));
          }
          break;
        case 1:
          for (int i = 0; i < 600; ++i) {
            data.push_back(static_cast<uint8_t>(random()));
          }
          break;
        case 2:
          data.insert(data.end(), random() % 2000, 0);
          break;
        default:
          if (data.size() > 40000) {
            const size_t from = data.size() - 1000 - random() % 30000;
            for (size_t i = 0; i < 800; ++i) {
              data.push_back(data[from + i]);
            }
          }
          break;
      }
    }
    data.resize(kMixedSize);
    uLongf size = compressBound(data.size());
    compressed.resize(size);
    compress2(compressed.data(), &size, data.data(), data.size(), 6);
    compressed.resize(size);
  }
  Bytes compressed;
};

const MixedStream& Mixed() {
  static const MixedStream stream;
  return stream;
}

void BM_Inflate32MiB_AgzipI(benchmark::State& state) {
  const Bytes& compressed = Mixed().compressed;
  for (auto _ : state) {
    AgzipI z;
    z.Write(compressed.data(), static_cast<int>(compressed.size()));
    bool ended = false;
    uint64_t total = 0;
    while (!ended) {
      uint32_t produced = 0;
      if (!z.Inflate(&produced, &ended, nullptr)) {
        state.SkipWithError("does not inflate");
        return;
      }
      total += produced;
      z.Output().Skip(static_cast<int>(z.Output().Held()));
    }
    if (total != kMixedSize) {
      state.SkipWithError("wrong length");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMixedSize));
}

void BM_Inflate32MiB_Zlib(benchmark::State& state) {
  const Bytes& compressed = Mixed().compressed;
  Bytes out(AgzipI::kAreaSize);
  for (auto _ : state) {
    z_stream s{};
    inflateInit(&s);
    s.next_in = const_cast<Bytef*>(compressed.data());
    s.avail_in = static_cast<uInt>(compressed.size());
    int result = Z_OK;
    while (result == Z_OK) {
      s.next_out = out.data();
      s.avail_out = static_cast<uInt>(out.size());
      result = inflate(&s, Z_NO_FLUSH);
      benchmark::DoNotOptimize(out.data());
    }
    if (result != Z_STREAM_END || s.total_out != kMixedSize) {
      state.SkipWithError("zlib failed");
    }
    inflateEnd(&s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMixedSize));
}

BENCHMARK(BM_Inflate32MiB_AgzipI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate32MiB_Zlib)->Unit(benchmark::kMillisecond);

} // namespace
