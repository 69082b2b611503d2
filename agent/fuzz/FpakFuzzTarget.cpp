/*
 * Writes arbitrary bytes to a temporary file, opens them as an archive, reads every entry
 * reachable in the tree and then tries a few path lookups, aborting where the reader breaks its
 * own limits.
 */
#include "agent/fuzz/FpakFuzzTarget.h"

#include "agent/FpakArchive.h"

#include <cstdio>
#include <memory>

namespace agent {

namespace {

// Walks the tree, reading every file entry, so that every offset and size
// the reader accepted is exercised.
void Visit(FpakArchive& archive, FpakNode& node, const AgentString& path, int depth) {
  // The root has depth 0, so a file in the 64th nested folder has depth 65, the largest value
  // allowed here.
  if (depth > FpakArchive::kMaxDepth + 1) std::abort();  // the reader's nesting limit was broken
  const AgentBytes bytes = archive.ReadEntry(node.Data());
  if (bytes.Length() > node.Data().size) std::abort();
  std::vector<AgentString> names;
  node.ListChildren(names);
  if (names.size() != node.ChildCount()) std::abort();
  for (const AgentString& name : names) {
    if (FpakNode* child = node.FindChild(name)) Visit(archive, *child, path + u"/" + name, depth + 1);
  }
}

} // namespace

void FuzzFpakArchive(const uint8_t* data, size_t size) {
  std::FILE* file = std::tmpfile();
  if (!file) return;
  if (size && std::fwrite(data, 1, size, file) != size) {
    std::fclose(file);
    return;
  }
  std::fflush(file);
  auto stream = std::make_shared<FileStream>(file);
  FpakArchive archive;
  archive.Open(stream);
  // From here on the stream lives only through the entries that point to it.
  stream.reset();
  if (FpakNode* root = archive.GetOrCreateFolder(u"/")) Visit(archive, *root, AgentString(), 0);
  // The lookups follow the walk because they add missing entries to the tree.
  archive.ReadEntry(archive.GetEntryData(u"/version"));
  archive.ReadEntry(archive.GetEntryData(u"version"));
  archive.ReadEntry(archive.GetEntryData(u"/version/below/a/file"));
}

} // namespace agent

#ifdef LMV_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  agent::FuzzFpakArchive(data, size);
  return 0;
}
#endif
