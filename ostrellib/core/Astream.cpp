/*
 * A byte queue kept in a list of blocks: writing fills the tail block, reading starts at the head.
 * readOffset_ applies only to the head and writeOffset_ only to the tail, while held_ counts the
 * unread bytes. Read, Skip, MoveTo and Crc32 all run through Walk and differ in where the bytes go
 * and whether they are consumed. AttachFile can leave blocks without memory, which LoadBlock later
 * fills in list order, so the file must stay open and its position unmoved until fileSource_ is
 * null.
 */
#include "ostrellib/core/Astream.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/core/Crc32.h"
#include "ostrellib/files/Afile.h"

AstreamBlok::AstreamBlok(int size) {
  if (size > 0) {
    Allocate(size);
  }
}

AstreamBlok::~AstreamBlok() = default;

Astream::Astream() {
  AddBlock(blockSize_);
}

Astream::~Astream() {
  DeleteAll();
  fileSource_ = nullptr;
}

AstreamBlok* Astream::AddBlock(int size) {
  auto* block = new AstreamBlok(size);  // owned by the list from here on
  AddTail(block);
  // The offset belongs to the tail alone, so a new tail starts it at zero.
  writeOffset_ = 0;
  return block;
}

void Astream::Reset() {
  DeleteAll();
  fileSource_ = nullptr;
  AddBlock(blockSize_);
  readOffset_ = 0;
  held_ = 0;
}

bool Astream::Write(const void* data, int length) {
  // LoadBlock sizes its reads from the held bytes, so bytes appended while blocks are still
  // unloaded would be counted as file bytes.
  if (fileSource_ != nullptr) {
    error_ = kErrorNotAllowed;
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (length > 0) {
    auto* tail = static_cast<AstreamBlok*>(Tail());
    if (tail->Data() == nullptr) {
      tail->Allocate(blockSize_);
    }
    const int n = std::min(length, blockSize_ - writeOffset_);
    std::memcpy(tail->Data() + writeOffset_, bytes, static_cast<size_t>(n));
    bytes += n;
    length -= n;
    writeOffset_ += n;
    held_ += static_cast<uint64_t>(n);
    // A full tail is followed at once by an empty block, so the next write finds room: with
    // 100-byte blocks, 250 bytes fill two and leave writeOffset_ at 50.
    if (writeOffset_ == blockSize_) {
      AddBlock(blockSize_);
    }
  }
  return true;
}

bool Astream::LoadBlock(AstreamBlok* block, uint64_t remaining) {
  if (block->Data() != nullptr) {
    return true;
  }
  const auto n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(blockSize_), remaining));
  int read = 0;
  if (fileSource_ == nullptr) {
    error_ = kErrorSource;
    return false;
  }
  block->Allocate(blockSize_);
  if (!fileSource_->Read(block->Data(), n, &read) || read != n) {
    error_ = kErrorSource;
    return false;
  }
  // This block held the last deferred bytes, so the file is let go and Write is allowed again.
  if (static_cast<uint64_t>(n) == remaining) {
    fileSource_ = nullptr;
  }
  return true;
}

bool Astream::Walk(uint64_t length, bool peek, uint8_t* out, Astream* destination, uint32_t* crc, uint64_t* done) {
  uint64_t left = std::min(length, held_);
  uint64_t heldFrom = held_;
  auto* block = HeadBlock();
  int offset = readOffset_;
  *done = 0;
  while (left > 0 && block != nullptr) {
    if (!LoadBlock(block, heldFrom)) {
      return false;
    }
    const int end = block == Tail() ? writeOffset_ : blockSize_;
    const int n = static_cast<int>(std::min<uint64_t>(left, static_cast<uint64_t>(end - offset)));
    const uint8_t* from = block->Data() + offset;
    if (out != nullptr) {
      std::memcpy(out + *done, from, static_cast<size_t>(n));
    }
    if (crc != nullptr) {
      *crc = Crc32Update(*crc, from, static_cast<size_t>(n));
    }
    if (destination != nullptr && !destination->Write(from, n)) {
      return false;
    }
    left -= static_cast<uint64_t>(n);
    heldFrom -= static_cast<uint64_t>(n);
    offset += n;
    *done += static_cast<uint64_t>(n);
    // A peek leaves held_ and the read position alone, though blocks it loaded keep their data.
    if (!peek) {
      held_ -= static_cast<uint64_t>(n);
      readOffset_ = offset;
    }
    // A drained tail stays because writing continues in it; an earlier block is deleted, so its
    // successor is fetched first.
    if (offset == end && block != Tail()) {
      auto* next = static_cast<AstreamBlok*>(block->Next());
      if (!peek) {
        Remove(block, true);
        readOffset_ = 0;
      }
      block = next;
      offset = 0;
    }
  }
  return true;
}

bool Astream::Read(void* buffer, int* length, bool peek) {
  uint64_t done = 0;
  // Asking for more than is held is no error: the result is true and length gets the smaller
  // count.
  const bool ok = Walk(static_cast<uint64_t>(std::max(*length, 0)), peek, static_cast<uint8_t*>(buffer), nullptr,
                       nullptr, &done);
  *length = static_cast<int>(done);
  return ok;
}

bool Astream::Skip(int length) {
  uint64_t done = 0;
  return Walk(static_cast<uint64_t>(std::max(length, 0)), false, nullptr, nullptr, nullptr, &done);
}

bool Astream::MoveTo(int length, Astream* destination) {
  if (destination == nullptr) {
    error_ = kErrorNotAllowed;
    return false;
  }
  uint64_t done = 0;
  return Walk(static_cast<uint64_t>(std::max(length, 0)), false, nullptr, destination, nullptr, &done);
}

bool Astream::Crc32(uint32_t length, uint32_t* crc) {
  if (crc == nullptr || length > held_) {
    return false;
  }
  uint32_t running = *crc;
  uint64_t done = 0;
  const bool ok = Walk(length, true, nullptr, nullptr, &running, &done);
  *crc = running;
  return ok;
}

bool Astream::AttachFile(Afile* file, bool lazy, uint32_t size) {
  if (fileSource_ != nullptr || file == nullptr || !file->IsOpen()) {
    error_ = kErrorNotAllowed;
    return false;
  }
  fileSource_ = file;
  uint64_t remaining = size;
  // A size of 0 takes everything from the file's current position to its end.
  if (remaining == 0) {
    const uint64_t total = file->GetSize();
    const uint64_t at = file->Tell();
    remaining = total > at ? total - at : 0;
  }
  held_ += remaining;
  if (remaining == 0) {
    fileSource_ = nullptr;
    return true;
  }
  bool ok = true;
  uint64_t deferred = 0;  // bytes left to blocks that load when reached
  while (remaining > 0) {
    auto* tail = static_cast<AstreamBlok*>(Tail());
    const int n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(blockSize_ - writeOffset_), remaining));
    // A tail that has memory is filled now, even when lazy. With 100-byte blocks, writeOffset_ 30
    // and 250 lazy bytes, 70 are read here and 100 and 80 are deferred.
    if (tail->Data() != nullptr) {
      int read = 0;
      if (!file->Read(tail->Data() + writeOffset_, n, &read) || read != n) {
        error_ = kErrorSource;
        ok = false;
        break;
      }
    } else {
      deferred += static_cast<uint64_t>(n);
    }
    writeOffset_ += n;
    remaining -= static_cast<uint64_t>(n);
    if (writeOffset_ == blockSize_) {
      AddBlock(lazy ? 0 : blockSize_);
    }
  }
  if (!lazy || !ok || deferred == 0) {
    fileSource_ = nullptr;
  }
  return ok;
}
