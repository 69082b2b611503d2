/*
 * Feeds one input through the update description parser and, when it parses, merges the result
 * into a SQLite database and looks for broken rules with plain SQL. The first byte sets how finely
 * the document is cut up, so reads that end inside a tag are exercised as well. The database is a
 * static shared by the inputs, so a merge meets what earlier inputs left behind and a finding can
 * depend on them. The result is the text of the first broken rule, or an empty string.
 */
#include "updaterlib/tests/DescriptionFuzzHarness.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "updaterlib/PackageDatabase.h"
#include "updaterlib/PackageFileChecks.h"
#include "updaterlib/PackageParser.h"
#include "updaterlib/tests/PackageDbTestSupport.h"

namespace updaterlib::testing {
namespace {

class PieceSource : public ostrellib::core::XmlParserBase::ByteSource {
public:
  PieceSource(const uint8_t* data, size_t size, int piece) : data_(data), size_(size), piece_(piece) {}
  // Gives at most piece_ bytes and at most what the caller asked for. At the end of the data it
  // reports 0 bytes and still returns true: 10 bytes in pieces of 4 come as 4, 4, 2 and 0.
  bool Read(char* buffer, int count, int* bytesRead) override {
    const size_t taken = std::min({size_ - offset_, static_cast<size_t>(piece_), static_cast<size_t>(count)});
    std::copy_n(data_ + offset_, taken, buffer);
    offset_ += taken;
    *bytesRead = static_cast<int>(taken);
    return true;
  }

private:
  const uint8_t* data_;
  size_t size_;
  int piece_;
  size_t offset_ = 0;
};

class MemoryPackageParser : public PackageParser {
public:
  bool Parse(const uint8_t* data, size_t size, int piece) {
    PieceSource source(data, size, piece);
    return ParseSource(source);
  }
};

// The database of the run; synchronous writes off, as nothing here must survive a crash.
struct FuzzDatabase {
  FuzzDatabase() {
    db.Init(folder.Path().c_str(), nullptr);
    db.ExecuteNonQuery("PRAGMA synchronous=OFF");
  }
  // Declared before db, so the database is destroyed first and its folder after it.
  TempFolder folder;
  PackageDatabase db;
};

std::vector<std::string> Rows(PackageDatabase& db, const char* sql) { return RawDb::QueryRows(db.Handle(), sql); }

// A fingerprint to compare before and after a merge: row counts plus each package's outdated and
// status values, so 0 and 1 add "01" and a changed flag shows even when the counts are equal.
std::string Counts(PackageDatabase& db) {
  return Rows(db, "SELECT (SELECT count(*) FROM lmv_packages) || ',' || (SELECT count(*) FROM lmv_package_files)"
                  " || ',' || (SELECT count(*) FROM lmv_groups) || ',' || (SELECT count(*) FROM lmv_grouped_packages)"
                  " || ',' || (SELECT count(*) FROM lmv_recursive_groups) || ',' ||"
                  " (SELECT group_concat(outdated || status) FROM lmv_packages)")
      .at(0);
}

std::string CheckStoredRows(PackageDatabase& db) {
  if (Rows(db, "SELECT count(*) FROM lmv_package_files WHERE pkgid NOT IN (SELECT id FROM lmv_packages)")[0] != "0")
    return "file rows of a deleted package remain";
  if (Rows(db, "SELECT count(*) FROM lmv_grouped_packages WHERE pkgid NOT IN (SELECT id FROM lmv_packages)")[0] != "0")
    return "memberships of a deleted package remain";
  if (Rows(db, "SELECT count(*) FROM lmv_packages WHERE outdated=1 AND status<=1")[0] != "0")
    return "an outdated package that is not installed survived the merge";
  if (Rows(db, "SELECT count(*) FROM lmv_recursive_groups r WHERE NOT EXISTS (SELECT 1 FROM lmv_recursive_groups s"
               " WHERE s.gid = r.gid AND s.contains = r.gid)")[0] != "0")
    return "a group's closure lacks the group itself";
  for (const std::string& row : Rows(db, "SELECT file_path || char(1) || target_dir || char(1) || md5"
                                         " FROM lmv_package_files")) {
    // Rebuilds the file from its stored columns, split at the first two \1 characters, so that
    // what reached the database is held to the installation check too.
    PackageFile file;
    const size_t first = row.find('\1');
    const size_t second = row.find('\1', first + 1);
    file.file_path = row.substr(0, first);
    file.target_dir = row.substr(first + 1, second - first - 1);
    const std::string md5 = row.substr(second + 1);
    if (!PackageFile::IsWellFormedMd5Hex(md5)) return "a stored checksum is not 32 digits: " + md5;
    file.SetMd5FromHex(md5);
    if (CheckPackageFile(file) != FileRejection::kNone) return "a stored file may not be installed: " + row;
  }
  return {};
}

} // namespace

std::vector<std::string> SeedDescriptions() {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  const std::filesystem::path folder =
      std::filesystem::path(source != nullptr ? source : ".") / "updaterlib/tests/data/description_corpus";
  std::vector<std::string> seeds;
  // With the error code, a folder that can't be opened gives no seeds instead of an exception; the
  // replay tests assert that there are some.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Folder order is unspecified; sorting the contents gives a seed the same index on each run.
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

std::string RunDescriptionFuzzInput(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  static FuzzDatabase fuzzDb;  // lives for the whole run; removed at exit
  PackageDatabase& db = fuzzDb.db;

  const int piece = 1 + data[0] % ostrellib::core::XmlParserBase::kReadSize;
  MemoryPackageParser parser;
  const bool parsed = parser.Parse(data + 1, size - 1, piece);
  if (parsed != parser.Succeeded()) return "ParseSource and Succeeded disagree";
  // Comes before the return for a failed parse, so packages gathered from a document that breaks
  // off later are held to the rule too.
  for (const Package& package : parser.Packages()) {
    if (CheckPackageFiles(package) != FileRejection::kNone) return "the parser kept a package it must reject";
  }
  if (!parsed) return {};

  const std::string before = Counts(db);
  const int32_t result = db.UpdateDatabase(parser.Groups(), parser.Packages());
  if (result != 0 && result != 4) return "the merge gave code " + std::to_string(result);
  if (result == 4 && Counts(db) != before) return "a failed merge changed the database";
  return CheckStoredRows(db);
}

} // namespace updaterlib::testing
