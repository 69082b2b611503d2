// A 256 MiB entry in 256 KiB LZMA chunks, read sequentially through an
// std::istream over ArchiveReadBuffer, against liblzma decoding the same
// chunks straight from the mapped file into one buffer.
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <cstdio>
#include <istream>
#include <memory>
#include <vector>

#include "bench/BenchMode.h"
#include "ostrellib/files/ArchiveReadBuffer.h"
#include "ostrellib/files/MemoryMappedFile.h"
#include "tests/maps/ArchiveFixtures.h"
#include "ostrellib/system/AmemoryManager.h"

using namespace archive_fixtures;

namespace {

// Both benchmarks read one generated container, which File() builds on first use and whose file is
// removed at program exit. The constructor writes the encoded chunks and a table describing them,
// and keeps each chunk's place in records. The archive benchmark finds its data through the table,
// while the liblzma benchmark walks records and so bypasses the container's lookup. Both report
// kEntry decoded bytes per iteration, which makes their throughputs comparable.
constexpr size_t kChunk = 256 << 10;
const size_t kEntry = lmv::bench::FullOrSmoke<size_t>(256u << 20, 4u << 20);
constexpr size_t kDistinct = 16;

struct ArchiveFile {
  ArchiveFile() {
    // A few distinct chunks, encoded once and repeated at their own offsets.
    std::vector<Bytes> encoded;
    std::vector<Bytes> plain;
    for (size_t i = 0; i < kDistinct; ++i) {
      plain.push_back(PatternBytes(kChunk, static_cast<uint32_t>(i + 1)));
      encoded.push_back(LzmaEncode(plain.back(), 6));
    }
    ContainerBuilder container;
    container.AddNamed("STORED", Bytes{});
    // The table holds absolute file offsets, so the start of the CHUNKS payload must be known
    // before that entry is added. The 24 bytes have to equal what the container puts ahead of the
    // payload, or both readers land in the wrong place.
    const size_t chunkData = container.CurrentOffset() + 12 + 4 + 8;
    Bytes chunks;
    Bytes table;
    for (size_t at = 0; at < kEntry; at += kChunk) {
      // The full entry has 1024 chunks, so each of the 16 encodings appears 64 times; a 4 MiB
      // smoke entry uses each once.
      const Bytes& piece = encoded[(at / kChunk) % kDistinct];
      // Recorded before the insert below, while chunks.size() is still this piece's start.
      records.push_back({static_cast<uint32_t>(chunkData + chunks.size()), static_cast<uint32_t>(piece.size())});
      PutLe32(table, records.back().offset);
      PutLe32(table, static_cast<uint32_t>(at));
      PutLe32(table, kChunk);
      PutLe32(table, records.back().size);
      chunks.insert(chunks.end(), piece.begin(), piece.end());
    }
    container.AddNamed("CHUNKS", chunks);
    container.AddArchiveData(Tag("TREE"), table);
    WriteFile(path, container.Build());
  }
  ~ArchiveFile() { std::remove(path.c_str()); }

  struct Record {
    uint32_t offset;
    uint32_t size;
  };
  // Initialised before the constructor body runs, so the path is ready when the container is
  // written.
  std::string path = TempPath("bench.ost");
  std::vector<Record> records;
};

ArchiveFile& File() {
  static ArchiveFile file;
  return file;
}

void BM_ArchiveReadBuffer(benchmark::State& state) {
  ArchiveFile& file = File();
  ostrellib::system::AmemoryManager memory(64u << 20);
  ostrellib::files::SharedBlockCache cache(16u << 20);
  memory.SetBlockCache(&cache);
  ostrellib::files::BlockArchive archive(&cache, &memory);
  if (!archive.Open(file.path.c_str(), true)) {
    state.SkipWithError("archive not opened");
    return;
  }
  std::vector<char> buffer(64 << 10);
  const uint32_t id[2] = {Tag("TREE"), 0};
  for (auto _ : state) {
    ostrellib::files::ArchiveReadBuffer reader(&archive, id);
    std::istream in(&reader);
    size_t total = 0;
    // A partial last block sets the fail bit but still delivers bytes, so gcount() keeps it in the
    // total; the loop ends when a read yields nothing.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      total += static_cast<size_t>(in.gcount());
    }
    if (total != kEntry) {
      state.SkipWithError("short read");
      return;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntry));
}

void BM_LiblzmaDirect(benchmark::State& state) {
  ArchiveFile& file = File();
  ostrellib::files::MemoryMappedFile mapped;
  if (!mapped.Open(file.path.c_str())) {
    state.SkipWithError("file not mapped");
    return;
  }
  std::vector<uint8_t> output(kChunk);
  // One stream serves every chunk, letting liblzma reuse its decoder memory; lzma_end releases it
  // after the timing loop.
  lzma_stream stream = LZMA_STREAM_INIT;
  for (auto _ : state) {
    for (const ArchiveFile::Record& record : file.records) {
      const uint8_t* chunk = mapped.View() + record.offset;
      // Each chunk starts with 5 bytes of LZMA properties, followed by the raw stream. The second
      // filter entry ends the list.
      lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
      if (lzma_properties_decode(&filters[0], nullptr, chunk, 5) != LZMA_OK ||
          lzma_raw_decoder(&stream, filters) != LZMA_OK) {
        state.SkipWithError("decoder");
        return;
      }
      // With a null allocator liblzma takes the options from malloc, and the decoder no longer
      // needs them once initialised.
      free(filters[0].options);
      stream.next_in = chunk + 5;
      stream.avail_in = record.size - 5;
      stream.next_out = output.data();
      stream.avail_out = output.size();
      // The condition does all the work. A full output buffer ends the loop, because a raw stream
      // carries no length of its own.
      while (stream.avail_out > 0 && lzma_code(&stream, LZMA_RUN) == LZMA_OK) {
      }
      benchmark::DoNotOptimize(output.data());
    }
  }
  lzma_end(&stream);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntry));
}

BENCHMARK(BM_LiblzmaDirect)->Unit(benchmark::kMillisecond)->MinTime(lmv::bench::MinSeconds(2.0));
BENCHMARK(BM_ArchiveReadBuffer)->Unit(benchmark::kMillisecond)->MinTime(lmv::bench::MinSeconds(2.0));

} // namespace
