// Reader of the product's ".fpak" data archives: a tree of folders and files
// packed one after another, without compression. The directory is loaded
// into memory; an entry's bytes are read on demand.
//
// Archive layout (little-endian): a folder body is a sequence of entries
// ended by an end mark. Each entry starts with a type byte: 1 file (name,
// u32 size, data), 2 folder (name, its own body), 3 end of the folder,
// 0 end of the archive; other values are skipped. A name is a length byte
// and that many UTF-8 bytes.
#pragma once

#include "agent/AgentString.h"
#include "agent/FileStream.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace agent {

// Where a file's data lies; no stream when there is no data.
struct FpakEntryData {
  std::shared_ptr<FileStream> stream;
  uint64_t offset = 0;
  uint32_t size = 0;
};

class FpakNode {
 public:
  virtual ~FpakNode() = default;
  virtual size_t ChildCount() const = 0;
  virtual void ListChildren(std::vector<AgentString>& names) const = 0;
  virtual FpakNode* FindChild(const AgentString& name) const = 0;
  virtual void AddChild(const AgentString& name, std::shared_ptr<FpakNode> node) = 0;
  virtual bool RemoveChild(const AgentString& name) = 0;
  virtual const FpakEntryData& Data() const = 0;
  virtual bool CanHoldChildren() const = 0;
};

class FpakFolder : public FpakNode {
 public:
  size_t ChildCount() const override { return children_.size(); }
  void ListChildren(std::vector<AgentString>& names) const override;
  FpakNode* FindChild(const AgentString& name) const override;
  void AddChild(const AgentString& name, std::shared_ptr<FpakNode> node) override;
  bool RemoveChild(const AgentString& name) override;
  const FpakEntryData& Data() const override;
  bool CanHoldChildren() const override { return true; }

 private:
  std::map<AgentString, std::shared_ptr<FpakNode>> children_;
};

class FpakFileEntry : public FpakNode {
 public:
  FpakFileEntry() = default;
  explicit FpakFileEntry(FpakEntryData data) : data_(std::move(data)) {}
  size_t ChildCount() const override { return 0; }
  void ListChildren(std::vector<AgentString>&) const override {}
  FpakNode* FindChild(const AgentString&) const override { return nullptr; }
  void AddChild(const AgentString&, std::shared_ptr<FpakNode>) override {}
  bool RemoveChild(const AgentString&) override { return false; }
  const FpakEntryData& Data() const override { return data_; }
  bool CanHoldChildren() const override { return false; }

 private:
  FpakEntryData data_;
};

class FpakArchive {
 public:
  // Folders nested deeper than this end the reading of the directory.
  static constexpr int kMaxDepth = 64;

  FpakArchive();

  // Reads the directory of `stream` into the tree below the root. Reading
  // ends at the end of the stream, at a folder nested too deep, or at a file
  // entry whose data would extend past the end (that entry is left out);
  // what was read until then stays.
  void Open(const std::shared_ptr<FileStream>& stream);

  // The node at `path` (a relative path is looked up below "/symlinks/");
  // missing folders on the way and a missing last entry are added empty.
  // Null for a path without components or one that passes through a file.
  FpakNode* FindEntry(const AgentString& path);
  FpakEntryData GetEntryData(const AgentString& path);
  // The entry's bytes; empty when the entry has no data.
  AgentBytes ReadEntry(const FpakEntryData& data);
  // The folder at `path`, adding missing folders; null when the path passes
  // through a file.
  FpakNode* GetOrCreateFolder(const AgentString& path);

 private:
  bool ReadFolder(FileStream& stream, const std::shared_ptr<FileStream>& shared, FpakNode& folder,
                  int depth);
  static bool ReadName(FileStream& stream, AgentString& name);
  static std::vector<AgentString> SplitPath(const AgentString& path);

  std::recursive_mutex mutex_;
  std::shared_ptr<FpakFolder> root_;
};

} // namespace agent
