// PNG decoding by PngFile against libpng on the same files: an 800 x 480
// RGB picture, the same with alpha, a paletted icon sheet and a grey picture.
// libpng's time includes the same conversion to RGB565 (and alpha weights)
// that ours makes, row by row as its rows come: palette indices and grey
// samples through a table of RGB565 colours, RGB(A) samples converted pixel
// by pixel. The two decoders take turns in rounds (ours, libpng's, ours...)
// so that a change in the machine's load falls on both; each kind reports
// both medians of CPU time per decode and libpng's median over ours (1.0: as
// fast as libpng, above: faster).
//
// And the inflate stream against zlib's inflate alone on 32 MiB of mixed data
// at level 6.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchMode.h"
#include "bench/Median.h"
#include "bench/ThreadCpuTime.h"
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

// An 800 x 480 photo-like picture of the colour type, every filter allowed.
Bytes Picture(int colourType, uint32_t seed) {
  png_fixtures::PngSpec spec;
  spec.width = 800;
  spec.height = 480;
  spec.colourType = colourType;
  spec.filters = PNG_ALL_FILTERS;
  return png_fixtures::WritePng(spec, PhotoSamples(spec, seed));
}

const Bytes& RgbPicture() {
  static const Bytes file = Picture(2, 4);
  return file;
}

const Bytes& RgbaPicture() {
  static const Bytes file = Picture(6, 1);
  return file;
}

const Bytes& GreyPicture() {
  static const Bytes file = Picture(0, 2);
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

bool DecodeOurs(const Bytes& file) {
  PngFile png;
  if (!png.LoadFromMemory(file.data(), file.size())) {
    return false;
  }
  benchmark::DoNotOptimize(png.GetImage()->pixels[0]);
  return true;
}

struct ReadCursor {
  const Bytes* file;
  size_t at;
};

void ReadFromBytes(png_structp png, png_bytep data, size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  if (length > cursor->file->size() - cursor->at) {
    png_error(png, "read past the end");
  }
  std::memcpy(data, cursor->file->data() + cursor->at, length);
  cursor->at += length;
}

// libpng's rows (1, 2 and 4-bit samples unpacked to a byte each), converted
// as they come into RGB565 pixels and, with alpha, weights; the buffers are
// kept from one decoding to the next, as an image's planes would be reused.
class LibpngDecoder {
public:
  bool Decode(const Bytes& file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_read_struct(&png, &info, nullptr);
      return false;
    }
    ReadCursor cursor{&file, 0};
    png_set_read_fn(png, &cursor, ReadFromBytes);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16 || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
      png_error(png, "not a kind the benchmark compares");
    }
    png_set_packing(png);
    png_read_update_info(png, info);
    SetColourTable(png, info, colourType, depth);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const size_t count = size_t{width} * height;
    pixels_.resize(count);
    alpha_.resize(colourType & PNG_COLOR_MASK_ALPHA ? count : 0);
    row_.resize(png_get_rowbytes(png, info));
    for (uint32_t y = 0; y < height; ++y) {
      png_read_row(png, row_.data(), nullptr);
      ConvertRow(colourType, width, pixels_.data() + size_t{y} * width,
                 alpha_.empty() ? nullptr : alpha_.data() + size_t{y} * width);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels_.data());
    benchmark::DoNotOptimize(alpha_.data());
    return true;
  }

private:
  // RGB565 by palette index, or by grey sample (scaled up to 8 bits).
  void SetColourTable(png_structp png, png_infop info, int colourType, int depth) {
    std::fill(std::begin(table_), std::end(table_), 0);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp palette = nullptr;
      int entries = 0;
      png_get_PLTE(png, info, &palette, &entries);
      for (int i = 0; i < entries; ++i) {
        table_[i] = Rgb888ToRgb565((uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) |
                                   palette[i].blue);
      }
      return;
    }
    const uint32_t levels = 1u << depth;
    for (uint32_t v = 0; v < levels && v < 256; ++v) {
      table_[v] = Rgb888ToRgb565((v * 255 / (levels - 1)) * 0x010101);
    }
  }

  void ConvertRow(int colourType, uint32_t width, uint16_t* out, uint8_t* alpha) const {
    const uint8_t* s = row_.data();
    switch (colourType) {
      case PNG_COLOR_TYPE_RGB:
        for (uint32_t x = 0; x < width; ++x, s += 3) {
          out[x] = Rgb888ToRgb565((uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2]);
        }
        return;
      case PNG_COLOR_TYPE_RGB_ALPHA:
        for (uint32_t x = 0; x < width; ++x, s += 4) {
          out[x] = Rgb888ToRgb565((uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2]);
          alpha[x] = static_cast<uint8_t>((s[3] * 17u) >> 8);
        }
        return;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (uint32_t x = 0; x < width; ++x, s += 2) {
          out[x] = table_[s[0]];
          alpha[x] = static_cast<uint8_t>((s[1] * 17u) >> 8);
        }
        return;
      default:  // grey or palette: one byte a pixel
        for (uint32_t x = 0; x < width; ++x) {
          out[x] = table_[s[x]];
        }
        return;
    }
  }

  uint16_t table_[256] = {};
  std::vector<uint8_t> row_;
  std::vector<uint16_t> pixels_;
  std::vector<uint8_t> alpha_;
};

// CPU milliseconds per decoding over one round of `count` decodings;
// negative when one fails.
template <typename Decode>
double TimeRound(int count, Decode decode) {
  const double start = lmv::bench::ThreadCpuMilliseconds();
  for (int i = 0; i < count; ++i) {
    if (!decode()) {
      return -1;
    }
  }
  return (lmv::bench::ThreadCpuMilliseconds() - start) / count;
}

// A full run: 21 rounds of 10 decodings each; a smoke run: one of one.
int64_t Rounds() { return lmv::bench::Rounds(21); }
int DecodingsPerRound() { return lmv::bench::FullOrSmoke(10, 1); }

// Each iteration is a pair of rounds: ours, then libpng's.
void BM_PngDecode(benchmark::State& state, const Bytes& (*picture)()) {
  const Bytes& file = picture();
  LibpngDecoder libpng;
  std::vector<double> ours;
  std::vector<double> theirs;
  for (auto _ : state) {
    ours.push_back(TimeRound(DecodingsPerRound(), [&] { return DecodeOurs(file); }));
    theirs.push_back(TimeRound(DecodingsPerRound(), [&] { return libpng.Decode(file); }));
    if (ours.back() < 0 || theirs.back() < 0) {
      state.SkipWithError(ours.back() < 0 ? "PngFile does not decode" : "libpng does not decode");
      return;
    }
  }
  const double oursMedian = lmv::bench::Median(ours);
  const double theirsMedian = lmv::bench::Median(theirs);
  state.counters["ours_ms"] = oursMedian;
  state.counters["libpng_ms"] = theirsMedian;
  state.counters["speed_vs_libpng"] = oursMedian > 0 ? theirsMedian / oursMedian : 0;
}

BENCHMARK_CAPTURE(BM_PngDecode, rgb, &RgbPicture)->Iterations(Rounds())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngDecode, rgba, &RgbaPicture)->Iterations(Rounds())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngDecode, palette, &IconSheet)->Iterations(Rounds())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngDecode, grey, &GreyPicture)->Iterations(Rounds())->Unit(benchmark::kMillisecond);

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

BENCHMARK(BM_Inflate32MiB_AgzipI)->Unit(benchmark::kMillisecond)->MinTime(lmv::bench::MinSeconds(0.5));
BENCHMARK(BM_Inflate32MiB_Zlib)->Unit(benchmark::kMillisecond)->MinTime(lmv::bench::MinSeconds(0.5));

} // namespace
