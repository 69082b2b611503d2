// A package catalogue served by the loopback server of the test support: the
// update description at "/packages/" and every package file at
// "/files/<name>". One transfer can be made to drop half-way, or to fail
// with a status, once.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/LoopbackServer.h"

struct CatalogueFile {
  std::string targetDir;  // may be empty
  std::string path;
  std::string bytes;
  std::string md5;        // 32 lower-case hexadecimal digits
};

struct CataloguePackage {
  std::string name;
  std::vector<CatalogueFile> files;
  std::string version = "1";
};

// Pseudo-random bytes of a given size (the same for the same seed).
std::string PatternBytes(size_t size, uint32_t seed);
std::string Md5Hex(const std::string& bytes);

class UpdateCatalogue {
public:
  explicit UpdateCatalogue(std::vector<CataloguePackage> packages);
  ~UpdateCatalogue();
  UpdateCatalogue(const UpdateCatalogue&) = delete;
  UpdateCatalogue& operator=(const UpdateCatalogue&) = delete;

  std::string DescriptionUrl() const;
  const std::vector<CataloguePackage>& Packages() const { return packages_; }
  uint64_t TotalBytes() const;
  // The next transfer of this file sends half of it and drops the connection.
  void DropNextTransferOf(const std::string& path);
  // The next request of this file is answered with the HTTP status alone.
  void FailNextTransferOf(const std::string& path, int status);
  // The next transfer of this file waits before it sends anything until
  // ReleaseHeld (or the catalogue goes).
  void HoldNextTransferOf(const std::string& path);
  void ReleaseHeld();
  // The requests of this file so far.
  int RequestsOf(const std::string& path) const;
  // Transfers dropped so far.
  int Dropped() const;
  // Every file is sent from now on in pieces of pieceSize bytes, pieceDelay
  // apart (a slower line).
  void Throttle(size_t pieceSize, std::chrono::milliseconds pieceDelay);

private:
  std::vector<CataloguePackage> packages_;
  lmv::testing::LoopbackServer server_;
};
