/*
 * Serves a catalogue folder over HTTP from tables that the constructor fills: descriptions held in
 * memory by language, and package files known by path and size. The constructor also binds the
 * port, because the descriptions must contain the final address before the first request. Start
 * then runs the accept loop on a thread, and Stop ends and joins it. The request handlers only
 * look things up in the tables, which no longer change by then, so they need no lock.
 */
#include "tests/demo/DemoCatalogueServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace {

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not expanded again: "a" to "aa" turns "ba" into "baa". The searched text must not be empty, as
// it would be found at every position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Streams a file of the listed size from disk in blocks, so that the tens of
// megabytes of a demo map are never held in memory. A file that can no longer
// be read as listed ends the response (the client sees a short body, never
// other bytes).
void ServeFromDisk(const std::filesystem::path& path, size_t size, httplib::Response& res) {
  // Shared because the provider below outlives this function and is kept in a copyable function
  // object; the file closes when the last copy is gone.
  auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
  if (!*in) {
    res.status = 404;
    return;
  }
  // The listed size becomes the announced length of the body, so the provider has to deliver
  // exactly that many bytes.
  res.set_content_provider(size, "application/octet-stream",
                           [in](size_t offset, size_t length, httplib::DataSink& sink) {
                             // The library calls again with a higher offset until the length is
                             // reached. A file of 150000 bytes goes out as 65536, 65536 and 18928.
                             constexpr size_t kBlock = 64 * 1024;
                             std::vector<char> block(std::min(length, kBlock));
                             // The position is set on each call, as a range request can start in
                             // the middle of the file.
                             in->seekg(static_cast<std::streamoff>(offset));
                             in->read(block.data(), static_cast<std::streamsize>(block.size()));
                             // A short read means that the file has shrunk or failed since it was
                             // listed; returning false breaks off the response.
                             if (in->gcount() != static_cast<std::streamsize>(block.size())) {
                               return false;
                             }
                             return sink.write(block.data(), block.size());
                           });
}

// "1031" for "updates-1031.xml"; empty for a name of no other language's
// description.
std::string LanguageOfDescription(const std::string& fileName) {
  constexpr std::string_view kPrefix = "updates-";
  constexpr std::string_view kSuffix = ".xml";
  // The name must be longer than prefix and suffix together, 8 + 4 = 12 characters, so the
  // language is never empty and the subtraction below cannot wrap. "updates-1031.xml" has 16,
  // which leaves the 4 of "1031"; "updates-.xml" is refused.
  if (fileName.size() <= kPrefix.size() + kSuffix.size() || !fileName.starts_with(kPrefix) ||
      !fileName.ends_with(kSuffix)) {
    return "";
  }
  return fileName.substr(kPrefix.size(), fileName.size() - kPrefix.size() - kSuffix.size());
}

} // namespace

struct DemoCatalogueServer::Impl {
  // One catalogue file as listed when the server was made.
  struct ServedFile {
    std::filesystem::path path;
    size_t size = 0;
  };

  httplib::Server server;
  std::thread thread;
  int port = 0;
  // The "lang" parameter's value → the description in that language; the
  // empty key holds the description for every other value.
  std::map<std::string, std::string> descriptions;
  // URL path ("/files/...") → the file. Only these paths are ever answered.
  std::map<std::string, ServedFile> files;
};

DemoCatalogueServer::DemoCatalogueServer(const std::string& catalogueFolder, int port)
    : impl_(std::make_unique<Impl>()) {
  namespace fs = std::filesystem;
  Impl& impl = *impl_;
  const fs::path folder(catalogueFolder);
  // The default description is required: ReadWholeFile throws when it is missing, and the
  // handler's fallback relies on this entry.
  impl.descriptions[""] = ReadWholeFile(folder / "updates.xml");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string lang = LanguageOfDescription(name);
    if (!lang.empty() && entry.is_regular_file()) {
      impl.descriptions[lang] = ReadWholeFile(entry.path());
    }
  }
  const fs::path filesFolder = folder / "files";
  if (fs::is_directory(filesFolder)) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(filesFolder)) {
      if (entry.is_regular_file()) {
        // The path relative to the catalogue folder still starts with "files/", so adding "/"
        // gives the URL path: "files/pkg/a.bin" is served as "/files/pkg/a.bin". generic_string
        // makes the separators '/' on any host.
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        impl.files.emplace("/" + relative, Impl::ServedFile{entry.path(), static_cast<size_t>(entry.file_size())});
      }
    }
  }

  if (port == 0) {
    impl.port = impl.server.bind_to_any_port("127.0.0.1");
  } else if (impl.server.bind_to_port("127.0.0.1", port)) {
    impl.port = port;
  } else {
    impl.port = -1;
  }
  // Covers both ways to bind, as a failure to find a free port is also reported by a negative
  // number.
  if (impl.port <= 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  // Must follow the binding: with port 0 the address is not known earlier.
  for (auto& entry : impl.descriptions) {
    ReplaceAll(entry.second, kServerPlaceholder, Address());
  }

  // The handlers refer to the Impl on the heap, which keeps its address until the server object is
  // destroyed, after Stop has joined the thread.
  impl.server.Get(kDescriptionPath, [&impl](const httplib::Request& req, httplib::Response& res) {
    auto found = impl.descriptions.find(req.get_param_value("lang"));
    // An absent "lang" parameter reads as an empty string and so finds the default directly; an
    // unknown language gets there by this second lookup.
    if (found == impl.descriptions.end()) {
      found = impl.descriptions.find("");
    }
    res.set_content(found->second, "text/xml");
  });
  impl.server.Get(R"(/files/.+)", [&impl](const httplib::Request& req, httplib::Response& res) {
    // The request path is only a key into the table and is never joined to a folder, so a path
    // with ".." finds nothing.
    const auto found = impl.files.find(req.path);
    if (found == impl.files.end()) {
      res.status = 404;
      return;
    }
    ServeFromDisk(found->second.path, found->second.size, res);
  });
}

DemoCatalogueServer::~DemoCatalogueServer() { Stop(); }

int DemoCatalogueServer::Port() const { return impl_->port; }

std::string DemoCatalogueServer::Address() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void DemoCatalogueServer::Start() {
  Impl& impl = *impl_;
  // A joinable thread means that the server was already started, so a second call does nothing.
  if (impl.thread.joinable()) {
    return;
  }
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  // Waits until the accept loop runs, so that a caller can connect or stop the server straight
  // away. The wait is bounded at 1000 * 2 ms, about two seconds.
  for (int i = 0; i < 1000 && !impl.server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void DemoCatalogueServer::Stop() {
  Impl& impl = *impl_;
  // After the join the thread is no longer joinable, so the destructor may call this again after
  // an explicit Stop. The join must come before Impl is destroyed, since the thread works on its
  // server.
  if (impl.thread.joinable()) {
    impl.server.stop();
    impl.thread.join();
  }
}
