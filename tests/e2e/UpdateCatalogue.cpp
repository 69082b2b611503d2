/*
 * Turns a list of packages into an XML description and the files it links to, and serves both from
 * one test server. The constructor registers everything, so a client can start from DescriptionUrl
 * and follow the file links. Later calls change how files are delivered, either for all of them or
 * for one queued reply, while the description stays as built. The request counts come from the
 * server's own records.
 */
#include "tests/e2e/UpdateCatalogue.h"

#include <sstream>

#include "ostrellib/core/Md5.h"

std::string PatternBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  // A zero state would stay zero through the shifts and give only zero bytes; the added 1 makes
  // seed 0 start at 1. Equal size and seed give equal bytes, so a package list can be rebuilt and
  // compared.
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return bytes;
}

std::string Md5Hex(const std::string& bytes) {
  ostrellib::core::Md5Context md5;
  md5.Update(bytes.data(), static_cast<int32_t>(bytes.size()));
  md5.Final();
  return md5.HexDigest();
}

namespace {

std::string FilePath(const std::string& name) { return "/files/" + name; }

} // namespace

UpdateCatalogue::UpdateCatalogue(std::vector<CataloguePackage> packages) : packages_(std::move(packages)) {
  // An empty name yields just the "/files/" prefix; adding file.path below gives the same address
  // that Serve registers.
  const std::string base = server_.Url(FilePath(""));
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates version=\"3\">\n <groups>"
      << "<group name=\"maps\" type=\"map\"><display-name>Maps</display-name></group></groups>\n <packages>\n";
  for (const CataloguePackage& package : packages_) {
    // The declared package size is the sum of its files: 40000 and 3000 bytes give 43000.
    uint64_t size = 0;
    for (const CatalogueFile& file : package.files) {
      size += file.bytes.size();
    }
    xml << "  <package name=\"" << package.name << "\" version=\"" << package.version
        << "\" type=\"map\"><map format=\"1f\"/>"
        << "<display-name>" << package.name << "</display-name><size>" << size << "</size>"
        << "<in-group>maps</in-group>\n";
    for (const CatalogueFile& file : package.files) {
      xml << "   <file><path" << (file.targetDir.empty() ? "" : " dstdir=\"" + file.targetDir + "\"") << ">"
          << file.path << "</path><checksum>" << file.md5 << "</checksum><url>" << base << file.path
          << "</url></file>\n";
      // The address holds neither package nor target folder, so files with the same path share one
      // address even if their contents differ.
      server_.Serve(FilePath(file.path), {.body = file.bytes});
    }
    xml << "  </package>\n";
  }
  xml << " </packages>\n</updates>\n";
  server_.Serve("/packages/", {.body = xml.str(), .contentType = "text/xml"});
}

UpdateCatalogue::~UpdateCatalogue() = default;

// Registers each file again with the same body, now sent in delayed pieces; the description is not
// slowed.
void UpdateCatalogue::Throttle(size_t pieceSize, std::chrono::milliseconds pieceDelay) {
  for (const CataloguePackage& package : packages_) {
    for (const CatalogueFile& file : package.files) {
      server_.Serve(FilePath(file.path), {.body = file.bytes, .pieceSize = pieceSize, .pieceDelay = pieceDelay});
    }
  }
}

std::string UpdateCatalogue::DescriptionUrl() const { return server_.Url("/packages/"); }

// Counts file contents only, without the XML description.
uint64_t UpdateCatalogue::TotalBytes() const {
  uint64_t total = 0;
  for (const CataloguePackage& package : packages_) {
    for (const CatalogueFile& file : package.files) {
      total += file.bytes.size();
    }
  }
  return total;
}

void UpdateCatalogue::DropNextTransferOf(const std::string& path) {
  for (const CataloguePackage& package : packages_) {
    for (const CatalogueFile& file : package.files) {
      if (file.path == path) {
        // Keeps the full body but sends half of it: 1500 bytes of a 3000-byte file. A path that no
        // package lists queues nothing.
        server_.Queue(FilePath(path), {.body = file.bytes, .sendOnly = file.bytes.size() / 2});
        return;
      }
    }
  }
}

void UpdateCatalogue::FailNextTransferOf(const std::string& path, int status) {
  // An error reply needs no file contents, so the path is not looked up among the packages.
  server_.Queue(FilePath(path), {.status = status});
}

// The queued reply has the whole body but is marked held; ReleaseHeld is its counterpart.
void UpdateCatalogue::HoldNextTransferOf(const std::string& path) {
  for (const CataloguePackage& package : packages_) {
    for (const CatalogueFile& file : package.files) {
      if (file.path == path) {
        server_.Queue(FilePath(path), {.body = file.bytes, .held = true});
        return;
      }
    }
  }
}

void UpdateCatalogue::ReleaseHeld() { server_.Release(); }

int UpdateCatalogue::RequestsOf(const std::string& path) const { return server_.RequestCount(FilePath(path)); }

int UpdateCatalogue::Dropped() const {
  int dropped = 0;
  for (const lmv::testing::ServedRequest& request : server_.Requests()) {
    dropped += request.cut ? 1 : 0;
  }
  return dropped;
}
