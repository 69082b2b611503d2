// Serves a demo catalogue folder written by make_catalogue.py on 127.0.0.1:
// the update description at kDescriptionPath, with "@SERVER@" replaced by the
// server's own address, and every file below the folder's "files/" at its path
// ("/files/<package>/<file>"). The description is the folder's
// "updates-<lang>.xml" when the request's "lang" parameter is <lang> (the
// wizard sends its language id, such as 1031 for German) and the folder has
// that file, else "updates.xml". The catalogue is listed once, when the
// server is made (the package files are read from disk as they are asked
// for); nothing outside it is ever served.
#pragma once

#include <memory>
#include <string>

class DemoCatalogueServer {
public:
  static constexpr const char* kDescriptionPath = "/packages/";
  static constexpr const char* kServerPlaceholder = "@SERVER@";

  // Reads the catalogue and binds 127.0.0.1:port (0: a free port). Throws
  // std::runtime_error when the catalogue cannot be read or the port bound.
  DemoCatalogueServer(const std::string& catalogueFolder, int port);
  ~DemoCatalogueServer();
  DemoCatalogueServer(const DemoCatalogueServer&) = delete;
  DemoCatalogueServer& operator=(const DemoCatalogueServer&) = delete;

  int Port() const;
  // "http://127.0.0.1:<port>"
  std::string Address() const;
  std::string DescriptionUrl() const { return Address() + kDescriptionPath; }

  // Serves on a thread of its own until Stop() or destruction.
  void Start();
  void Stop();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
