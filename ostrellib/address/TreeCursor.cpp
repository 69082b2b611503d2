/*
 * Decodes variable-length tree records from a map's section into nodes, starting with the root at
 * offset 0. Each time the current node changes, its children are read into the cursor's own slots;
 * callers copy those they want to the pending list, and Back takes them from there. Opening a
 * stream, reading records and ending the walk share one record count and one end flag, which
 * together bound the work done on a tree.
 */
#include "ostrellib/address/TreeCursor.h"

#include <algorithm>
#include <istream>

#include "ostrellib/address/MapArchive.h"
#include "ostrellib/debug/Log.h"

LMV_DEFINE_LOG_MODULE(g_logTreeCursor, "TreeCursor");

using ostrellib::debug::kError;

namespace {

uint32_t TreeLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

TreeCursor::TreeCursor(MapArchive* map) {
  OpenStream(map);
  current_.map = map;
  if (map != nullptr && stream_ != nullptr) {
    Node root;
    if (ReadNode(stream_.get(), 0, map, &root)) {
      current_ = root;
    }
  }
  ReadCurrentChildren();
}

TreeCursor::~TreeCursor() {
  pending_.clear();
}

// The child range points into the object's own slots, so it is rebuilt from the other cursor's
// child count; copying the pointers would leave them aimed at the other object.
TreeCursor& TreeCursor::operator=(TreeCursor&& other) noexcept {
  if (this == &other) {
    return *this;
  }
  stream_ = std::move(other.stream_);
  current_ = other.current_;
  std::copy(std::begin(other.children_), std::end(other.children_), std::begin(children_));
  childrenBegin_ = children_;
  childrenEnd_ = children_ + (other.childrenEnd_ - other.childrenBegin_);
  pending_ = std::move(other.pending_);
  recordsRead_ = other.recordsRead_;
  recordLimit_ = other.recordLimit_;
  walkEnded_ = other.walkEnded_;
  return *this;
}

void TreeCursor::OpenStream(MapArchive* map) {
  stream_.reset();
  recordsRead_ = 0;
  recordLimit_ = 0;
  walkEnded_ = false;
  if (map == nullptr || map->Parameters().treeFlag != 1) {
    return;
  }
  const uint32_t id[2] = {SectionTag("TREE"), 0};
  stream_ = std::make_unique<SectionBuffer>(&map->Archive(), id);
  if (stream_->Archive() == nullptr) {
    stream_.reset();
    return;
  }
  // A record takes at least 31 bytes, so a section of 100 bytes allows 3 reads. Measuring the size
  // moves the read position, which is harmless because ReadNode seeks before each read.
  recordLimit_ = stream_->SectionSize() / kRecordBytes;
}

// Passing the current map again keeps the stream and the current node. The end flag must be
// cleared before the children are read, or ReadChildren would return none.
void TreeCursor::SetMap(MapArchive* map) {
  if (map != current_.map) {
    OpenStream(map);
    current_ = Node{};
    current_.map = map;
    if (map != nullptr && stream_ != nullptr) {
      Node root;
      if (ReadNode(stream_.get(), 0, map, &root)) {
        current_ = root;
      }
    }
  } else {
    // A new walk from the current node.
    recordsRead_ = 0;
    walkEnded_ = false;
  }
  ReadCurrentChildren();
}

bool TreeCursor::Back() {
  if (pending_.empty() || walkEnded_) {
    pending_.clear();
    current_ = Node{};
    childrenBegin_ = childrenEnd_ = children_;
    return false;
  }
  current_ = pending_.front();
  pending_.pop_front();
  ReadCurrentChildren();
  return true;
}

void TreeCursor::ReadCurrentChildren() {
  childrenBegin_ = children_;
  childrenEnd_ = ReadChildren(current_, children_, stream_.get());
}

TreeCursor::Node* TreeCursor::ReadChildren(const Node& node, Node* slots, SectionBuffer* stream) {
  if (node.map == nullptr || stream == nullptr || node.childCount == 0 || walkEnded_) {
    return slots;
  }
  if (node.childCount > kMaxChildren) {
    LMV_LOG(g_logTreeCursor, kError, "A tree node at %u names %u children; it gets none", node.recordEnd,
            node.childCount);
    return slots;
  }
  // Children must start at or after their parent's end, so offsets only grow down the tree and no
  // node can be its own descendant.
  if (node.childTable < node.recordEnd) {
    LMV_LOG(g_logTreeCursor, kError, "A child table at %u lies before its node's record end %u; the walk ends",
            node.childTable, node.recordEnd);
    walkEnded_ = true;
    return slots;
  }
  Node* end = slots;
  uint32_t offset = node.childTable;
  for (uint32_t i = 0; i < node.childCount; ++i) {
    if (!ReadNode(stream, offset, node.map, end)) {
      break;
    }
    // Siblings lie back to back but differ in length with their category sets, so the next offset
    // is known only once this record is read. A failed read keeps the children before it.
    offset = end->recordEnd;
    ++end;
  }
  return end;
}

bool TreeCursor::ReadNode(SectionBuffer* stream, uint32_t offset, MapArchive* map, Node* node) {
  if (++recordsRead_ > recordLimit_) {
    if (!walkEnded_) {
      LMV_LOG(g_logTreeCursor, kError, "More tree records read than the section holds (%u); the walk ends",
              recordLimit_);
    }
    walkEnded_ = true;
    return false;
  }
  uint8_t record[kRecordBytes];
  if (!stream->SeekTo(offset) || stream->Read(record, kRecordBytes) != kRecordBytes) {
    return false;
  }
  Node read;
  read.first = TreeLe32(record);
  read.end = TreeLe32(record + 4);
  // The product wraps in unsigned arithmetic before the cast, so a stored 0xFFFFFFFF becomes
  // longitude -4.
  read.rect.lon0 = static_cast<int32_t>(TreeLe32(record + 8) * 4u);
  read.rect.lat0 = TreeLe32(record + 12) * 4u;
  read.rect.lon1 = static_cast<int32_t>(TreeLe32(record + 16) * 4u);
  read.rect.lat1 = TreeLe32(record + 20) * 4u;
  read.fieldA = record[24] >> 4;
  read.fieldB = record[24] & 0x0F;
  read.fieldC = record[25];
  // For example, 0x4D sets flag0, clears flag1, gives 3 children and announces only the first
  // category set.
  const uint8_t flags = record[26];
  read.flag0 = flags & 0x01;
  read.flag1 = (flags >> 1) & 0x01;
  read.childCount = (flags >> 2) & 0x0F;
  read.childTable = TreeLe32(record + 27);
  read.map = map;
  // The category sets follow the record; their count is at most 32 (larger
  // counts refuse the map).
  const uint32_t count = map->Parameters().categoryCount;
  // The position is now just past the fixed part, where the sets begin, so they must be read in
  // this order. At offset 0 with a count of 10 and one set, the record ends at 41.
  std::istream in(stream);
  uint32_t end = offset + kRecordBytes;
  if (flags & 0x40) {
    read.categories1.Set(count, in);
    end += count;
  }
  if (flags & 0x80) {
    read.categories2.Set(count, in);
    end += count;
  }
  read.recordEnd = end;
  *node = read;
  return true;
}
