/*
 * Writes the input to a temporary file, opens it as a category and, if that succeeds, sends it
 * through the lookups, name and area queries, icon loading and the missing icon check. The file is
 * removed at the end, whether or not it opened.
 */
#include "ostrellib/favorites/fuzz/FavCatFuzzInput.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ostrellib/favorites/FavCat.h"
#include "ostrellib/graphic/Image.h"

namespace ostrellib::favorites {
namespace {

// One file per process, rewritten for every input.
const std::string& FuzzFilePath() {
  static const std::string path = [] {
    const char* folder = std::getenv("TMPDIR");
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/lmv-favcat-fuzz-" +
           std::to_string(getpid());
  }();
  return path;
}

bool WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // An empty input skips fwrite, as its data pointer may be null.
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

} // namespace

int32_t FuzzCategoryInput(const uint8_t* data, size_t size) {
  const std::string& path = FuzzFilePath();
  if (!WriteInput(path, data, size)) return 0;
  int32_t found = 0;
  {
    // The inner block destroys the category before its file is removed.
    FavCat category;
    if (category.Open(Astring(path.c_str()))) {
      FavRecord record;
      if (category.GetFirstFavorite(record)) ++found;
      for (int32_t id = 1; id <= 4; ++id) found += category.GetFavorite(id, record) ? 1 : 0;
      found += category.CountByName("");
      // Holds both SQL LIKE wildcards and a two-byte UTF-8 letter.
      found += category.CountByName("a%_\xC5\xAF");
      std::vector<FavRef> refs;
      const GeoRect everywhere{0, 0, 162000000, 81000000};
      found += category.QueryArea(everywhere, refs, "");
      found += category.QueryArea(everywhere, refs, "r");
      // A negative west edge, an east edge beyond one turn and a south edge above the north one.
      const GeoRect odd{-5, 0xFFFFFFFFu, 400000000, 3};
      found += category.QueryArea(odd, refs, "");
      std::map<std::string, FavCat*> owners;
      found += category.CollectIconNames(owners);
      for (const FavIconEntry& icon : category.Images()) {
        Image image;
        found += category.LoadCategoryIcon(icon.name.c_str(), &image) ? 1 : 0;
      }
      category.CheckMissingIcon();
      // As the home category, the second check can take another default icon.
      category.SetCategoryId(kHomeCategoryId);
      category.CheckMissingIcon();
    }
  }
  std::remove(path.c_str());
  return found;
}

} // namespace ostrellib::favorites
