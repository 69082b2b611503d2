/*
 * Parses an archive into a tree of folders and files, then serves lookups and reads from it. Open
 * walks the stream once and records just the offset and size of each file; the content is fetched
 * later by ReadEntry through the stream the entry shares. Looking up a path can add nodes to the
 * tree. Where both locks are needed, the archive's is taken before the stream's.
 */
#include "agent/FpakArchive.h"

namespace agent {

void FpakFolder::ListChildren(std::vector<AgentString>& names) const {
  for (const auto& [name, node] : children_) names.push_back(name);
}

FpakNode* FpakFolder::FindChild(const AgentString& name) const {
  const auto found = children_.find(name);
  return found == children_.end() ? nullptr : found->second.get();
}

void FpakFolder::AddChild(const AgentString& name, std::shared_ptr<FpakNode> node) {
  // emplace keeps an existing entry, so the old one must go first; for duplicate names the last
  // one wins.
  children_.erase(name);
  children_.emplace(name, std::move(node));
}

bool FpakFolder::RemoveChild(const AgentString& name) {
  return children_.erase(name) > 0;
}

const FpakEntryData& FpakFolder::Data() const {
  static const FpakEntryData kNoData;
  return kNoData;
}

FpakArchive::FpakArchive() : root_(std::make_shared<FpakFolder>()) {}

void FpakArchive::Open(const std::shared_ptr<FileStream>& stream) {
  if (!stream) return;
  // GetOrCreateFolder locks mutex_ again on this thread, so it has to be a recursive mutex.
  std::lock_guard archiveLock(mutex_);
  std::lock_guard streamLock(stream->Mutex());
  if (!stream->Seek(0)) return;
  FpakNode* root = GetOrCreateFolder(u"/");
  // The outcome is not reported: entries read before a break in the data stay in the tree.
  ReadFolder(*stream, stream, *root, 0);
}

bool FpakArchive::ReadName(FileStream& stream, AgentString& name) {
  uint8_t length = 0;
  if (stream.Read(&length, 1) != 1) return false;
  AgentBytes bytes;
  uint8_t* buffer = bytes.GetBuffer(length);
  if (stream.Read(buffer, length) != length) return false;
  // GetBuffer leaves the length at 0, so without this the name would convert to an empty string.
  bytes.SetLength(length);
  name = Utf8ToWide(bytes);
  return true;
}

// Reads records until type 0 or 3 closes the folder; 1 is a file, 2 a subfolder, and other bytes
// are skipped. The recursion shares one stream position, so a child's end marker leaves it at the
// parent's next record. Data that ends without a marker returns false.
bool FpakArchive::ReadFolder(FileStream& stream, const std::shared_ptr<FileStream>& shared,
                             FpakNode& folder, int depth) {
  for (;;) {
    uint8_t type = 0;
    if (stream.Read(&type, 1) != 1) return false;
    if (type == 0 || type == 3) return true;
    if (type == 1) {
      AgentString name;
      if (!ReadName(stream, name)) return false;
      uint8_t sizeBytes[4];
      if (stream.Read(sizeBytes, 4) != 4) return false;
      const uint32_t size = static_cast<uint32_t>(sizeBytes[0]) | (static_cast<uint32_t>(sizeBytes[1]) << 8) |
                            (static_cast<uint32_t>(sizeBytes[2]) << 16) |
                            (static_cast<uint32_t>(sizeBytes[3]) << 24);
      const uint64_t offset = stream.Tell();
      // Testing the offset first keeps the subtraction from wrapping. With 100 bytes in total and
      // content at 90, a size of 11 is rejected.
      if (offset > stream.Size() || size > stream.Size() - offset) return false;
      folder.AddChild(name, std::make_shared<FpakFileEntry>(FpakEntryData{shared, offset, size}));
      if (!stream.Seek(offset + size)) return false;
    } else if (type == 2) {
      AgentString name;
      if (!ReadName(stream, name)) return false;
      // Bounds the recursion, whose depth is otherwise set by the data.
      if (depth + 1 > kMaxDepth) return false;
      auto child = std::make_shared<FpakFolder>();
      folder.AddChild(name, child);
      if (!ReadFolder(stream, shared, *child, depth + 1)) return false;
    }
  }
}

// Paths without a leading slash are taken below /symlinks: "a/b" gives symlinks, a, b. Empty
// components vanish, so "/" gives none.
std::vector<AgentString> FpakArchive::SplitPath(const AgentString& path) {
  AgentString full = path;
  if (path.IsEmpty() || path[0] != u'/') full = AgentString(u"/symlinks/") + path;
  std::vector<AgentString> components;
  AgentString current;
  for (uint32_t i = 0; i < full.Length(); ++i) {
    if (full[i] == u'/') {
      if (!current.IsEmpty()) components.push_back(current);
      current = AgentString();
    } else {
      current += full[i];
    }
  }
  if (!current.IsEmpty()) components.push_back(current);
  return components;
}

// Missing components are created, the last as an empty file and those before it as folders, so a
// result does not prove that the archive held the path. Null means no components, or a parent that
// cannot hold children. The tree owns the returned node.
FpakNode* FpakArchive::FindEntry(const AgentString& path) {
  std::lock_guard lock(mutex_);
  const std::vector<AgentString> components = SplitPath(path);
  if (components.empty()) return nullptr;
  FpakNode* node = root_.get();
  for (size_t i = 0; i < components.size(); ++i) {
    FpakNode* child = node->FindChild(components[i]);
    if (!child) {
      if (!node->CanHoldChildren()) return nullptr;
      std::shared_ptr<FpakNode> created;
      if (i + 1 < components.size()) {
        created = std::make_shared<FpakFolder>();
      } else {
        created = std::make_shared<FpakFileEntry>();
      }
      child = created.get();
      node->AddChild(components[i], std::move(created));
    }
    node = child;
  }
  return node;
}

FpakEntryData FpakArchive::GetEntryData(const AgentString& path) {
  const FpakNode* node = FindEntry(path);
  return node ? node->Data() : FpakEntryData{};
}

AgentBytes FpakArchive::ReadEntry(const FpakEntryData& data) {
  AgentBytes bytes;
  if (!data.stream) return bytes;
  // The position is shared by all entries, so seek and read must happen under one lock.
  std::lock_guard lock(data.stream->Mutex());
  uint8_t* buffer = bytes.GetBuffer(data.size);
  const size_t read = data.stream->ReadAt(buffer, data.offset, data.size);
  // A short read shortens the result: 5 bytes read of 8 give length 5.
  bytes.SetLength(static_cast<uint32_t>(read));
  return bytes;
}

FpakNode* FpakArchive::GetOrCreateFolder(const AgentString& path) {
  std::lock_guard lock(mutex_);
  FpakNode* node = root_.get();
  for (const AgentString& component : SplitPath(path)) {
    FpakNode* child = node->FindChild(component);
    if (!child) {
      if (!node->CanHoldChildren()) return nullptr;
      auto created = std::make_shared<FpakFolder>();
      child = created.get();
      node->AddChild(component, std::move(created));
    }
    node = child;
  }
  return node->CanHoldChildren() ? node : nullptr;
}

} // namespace agent
