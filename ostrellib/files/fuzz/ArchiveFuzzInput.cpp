/*
 * Writes the input to a temporary file and runs it through two readers in turn: BlockArchive with
 * its stream buffer, once mapped and once not, then OstFile's own lookups. The memory manager and
 * block cache are static, so they outlive the archives of one call and carry over to the next. The
 * result adds up what the passes read.
 */
#include "ostrellib/files/fuzz/ArchiveFuzzInput.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <istream>
#include <string>

#include "ostrellib/files/ArchiveReadBuffer.h"
#include "ostrellib/files/BlockArchive.h"
#include "ostrellib/system/AmemoryManager.h"

namespace ostrellib::files {

namespace {

// Process id plus an atomic counter keep the names apart, so parallel processes and threads don't
// overwrite each other's input.
std::string FuzzPath() {
  static std::atomic<int> serial{0};
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/lmv_fuzz_" + std::to_string(getpid()) + "_" +
         std::to_string(serial++) + ".ost";
}

size_t ReadEntries(BlockArchive& archive) {
  size_t total = 0;
  OstFile& container = archive.Container();
  // The count comes from the input, so at most 64 entries are visited.
  const uint32_t count = container.BlockCount() < 64 ? container.BlockCount() : 64;
  for (uint32_t i = 0; i < count; ++i) {
    OstBlockEntry entry;
    if (!container.GetEntry(static_cast<int>(i), &entry)) {
      break;
    }
    // The low byte of the type takes no part in the comparison.
    if ((entry.type & 0xFFFFFF00u) != OstFile::kTypeArchiveData) {
      continue;
    }
    const uint32_t id[2] = {entry.wordC, 0};
    ArchiveReadBuffer buffer(&archive, id);
    std::istream in(&buffer);
    char chunk[4096];
    // The last short read fails but still has a gcount above 0; the read after it yields 0 and
    // ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      total += static_cast<size_t>(in.gcount());
      if (total > (64u << 20)) {
        return total;
      }
    }
    in.clear();
    const std::streampos end = buffer.pubseekoff(0, std::ios_base::end);
    if (end != std::streampos(-1) && end > 0) {
      // For a 10-byte entry this goes to 9, back to 0, then on to 3.
      buffer.pubseekpos(end - std::streamoff(1));
      buffer.pubseekpos(0);
      buffer.pubseekoff(3, std::ios_base::cur);
      total += buffer.sgetc() == EOF ? 0 : 1;
    }
  }
  return total;
}

} // namespace

size_t FuzzArchiveInput(const uint8_t* data, size_t size) {
  static system::AmemoryManager memory(64u << 20);
  static SharedBlockCache cache(8u << 20);
  // The static initialiser connects the cache once, on the first call.
  static const bool wired = (memory.SetBlockCache(&cache), true);
  (void)wired;

  const std::string path = FuzzPath();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    return 0;
  }
  if (size > 0) {
    std::fwrite(data, 1, size, out);
  }
  std::fclose(out);

  size_t total = 0;
  for (bool mapped : {true, false}) {
    BlockArchive archive(&cache, &memory);
    if (archive.Open(path.c_str(), mapped)) {
      total += ReadEntries(archive);
    }
  }
  OstFile container;
  if (container.Open(path.c_str())) {
    int index = -1;
    container.FindBlok(OstFile::kTypeNamed, "STORED", &index);
    container.FindBlokByIds(1, 2, 3, &index);
    container.LoadWholeDirectory();
    OstBlockEntry entry;
    container.FindBlok(static_cast<const char*>(nullptr), &entry);
    total += container.SeekToBlockData(0);
  }
  std::remove(path.c_str());
  return total;
}

} // namespace ostrellib::files
