#include "tests/e2e/UpdateCatalogue.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "ostrellib/core/Md5.h"

std::string PatternBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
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

struct UpdateCatalogue::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex lock;
  std::set<std::string> dropNext;
  std::map<std::string, int> failNext;
  std::atomic<int> dropped{0};
  std::string description;
};

UpdateCatalogue::UpdateCatalogue(std::vector<CataloguePackage> packages)
    : packages_(std::move(packages)), impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  const std::string base = "http://127.0.0.1:" + std::to_string(impl.port) + "/files/";
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates version=\"3\">\n <groups>"
      << "<group name=\"maps\" type=\"map\"><display-name>Maps</display-name></group></groups>\n <packages>\n";
  for (const CataloguePackage& package : packages_) {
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
    }
    xml << "  </package>\n";
  }
  xml << " </packages>\n</updates>\n";
  impl.description = xml.str();

  impl.server.Get("/packages/", [&impl](const httplib::Request&, httplib::Response& res) {
    res.set_content(impl.description, "text/xml");
  });
  impl.server.Get(R"(/files/(.+))", [this, &impl](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    const CatalogueFile* found = nullptr;
    for (const CataloguePackage& package : packages_) {
      for (const CatalogueFile& file : package.files) {
        if (file.path == name) {
          found = &file;
        }
      }
    }
    if (found == nullptr) {
      res.status = 404;
      return;
    }
    bool drop = false;
    int failure = 0;
    {
      std::lock_guard hold(impl.lock);
      drop = impl.dropNext.erase(name) > 0;
      auto failing = impl.failNext.find(name);
      if (failing != impl.failNext.end()) {
        failure = failing->second;
        impl.failNext.erase(failing);
      }
    }
    if (failure != 0) {
      res.status = failure;
      return;
    }
    if (!drop) {
      res.set_content(found->bytes, "application/octet-stream");
      return;
    }
    ++impl.dropped;
    const std::string half = found->bytes.substr(0, found->bytes.size() / 2);
    res.set_content_provider(found->bytes.size(), "application/octet-stream",
                             [half](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) {
                                 return false;  // drops the connection
                               }
                               sink.write(half.data(), half.size());
                               return true;
                             });
  });
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  for (int i = 0; i < 500 && !impl.server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

UpdateCatalogue::~UpdateCatalogue() {
  impl_->server.stop();
  impl_->thread.join();
}

std::string UpdateCatalogue::DescriptionUrl() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/packages/";
}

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
  std::lock_guard hold(impl_->lock);
  impl_->dropNext.insert(path);
}

void UpdateCatalogue::FailNextTransferOf(const std::string& path, int status) {
  std::lock_guard hold(impl_->lock);
  impl_->failNext[path] = status;
}

int UpdateCatalogue::Dropped() const { return impl_->dropped.load(); }
