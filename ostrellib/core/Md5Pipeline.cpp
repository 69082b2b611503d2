/*
 * Moves bytes from a producer to a hashing thread through a bounded set of recycled blocks. Update
 * fills a block without the lock, HandOver queues it, and HashingLoop hashes it and puts its
 * buffer in free_ for Update to take again. Queue order is stream order, which the digest depends
 * on.
 */
#include "ostrellib/core/Md5Pipeline.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace ostrellib::core {

namespace {

constexpr uint32_t kHashingStackSize = 64 * 1024;

void HashBytes(Md5Context& context, const uint8_t* bytes, std::size_t length) {
  // Md5Context takes 32-bit lengths.
  for (std::size_t done = 0; done < length;) {
    const std::size_t piece = std::min<std::size_t>(length - done, INT32_MAX);
    context.Update(bytes + done, static_cast<int32_t>(piece));
    done += piece;
  }
}

} // namespace

Md5Pipeline::Md5Pipeline(std::size_t blockSize, std::size_t blocks)
    : blockSize_(std::max<std::size_t>(blockSize, 1)), blocks_(std::max<std::size_t>(blocks, 1)) {}

Md5Pipeline::~Md5Pipeline() {
  if (started_) {
    {
      // Set under the lock so that the hashing thread cannot miss it between testing its condition
      // and going to sleep.
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    handed_.notify_all();
    thread_.Join();
  }
}

void Md5Pipeline::Update(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (length > 0) {
    if (inline_) {
      HashBytes(context_, bytes, length);
      return;
    }
    if (!filling_) {
      std::unique_lock<std::mutex> guard(lock_);
      // Buffers are created only when none is free, and the allocation itself runs without the
      // lock.
      if (free_.empty() && allocated_ < blocks_) {
        ++allocated_;
        guard.unlock();
        filling_ = std::make_unique<uint8_t[]>(blockSize_);
      } else {
        returned_.wait(guard, [this] { return !free_.empty(); });
        filling_ = std::move(free_.back());
        free_.pop_back();
      }
      filled_ = 0;
    }
    const std::size_t piece = std::min(length, blockSize_ - filled_);
    std::memcpy(filling_.get() + filled_, bytes, piece);
    filled_ += piece;
    bytes += piece;
    length -= piece;
    if (filled_ == blockSize_) {
      HandOver();
    }
  }
}

void Md5Pipeline::Final(uint8_t digest[16]) {
  if (filling_ && filled_ > 0) {
    if (started_) {
      HandOver();
    } else {
      HashBytes(context_, filling_.get(), filled_);  // too short to be worth a thread
    }
  }
  filling_.reset();
  filled_ = 0;
  // Taking the lock here also makes the hashing thread's last writes to context_ visible. If no
  // thread started, out_ is 0 and this returns at once.
  WaitForAllBlocks();
  context_.Final();
  std::memcpy(digest, context_.Digest(), 16);
}

void Md5Pipeline::HandOver() {
  if (!started_ && !inline_) {
    started_ = thread_.Start(kHashingStackSize, [this] { HashingLoop(); });
    inline_ = !started_;
  }
  Block block{std::move(filling_), filled_};
  filled_ = 0;
  if (inline_) {
    HashBytes(context_, block.bytes.get(), block.length);
    // filled_ is already 0, so Final will not hash these bytes a second time.
    filling_ = std::move(block.bytes);  // filled anew
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(std::move(block));
    ++out_;
  }
  handed_.notify_one();
}

void Md5Pipeline::WaitForAllBlocks() {
  std::unique_lock<std::mutex> guard(lock_);
  returned_.wait(guard, [this] { return out_ == 0; });
}

void Md5Pipeline::HashingLoop() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    handed_.wait(guard, [this] { return !queue_.empty() || stop_; });
    // stop_ ends the loop only once the queue is empty, so blocks already handed over are still
    // hashed.
    if (queue_.empty()) {
      return;
    }
    Block block = std::move(queue_.front());
    queue_.pop_front();
    // Hashing without the lock lets the producer queue and take blocks meanwhile; out_ still
    // counts this block until it is done.
    guard.unlock();
    HashBytes(context_, block.bytes.get(), block.length);
    guard.lock();
    free_.push_back(std::move(block.bytes));
    --out_;
    returned_.notify_all();
  }
}

} // namespace ostrellib::core
