// The MD5 of a byte stream computed on a thread of its own, so that the
// thread producing the bytes (a download writing its file) never waits for
// the digest. Update copies the bytes into blocks; each full block is handed
// to the hashing thread, which takes them in order. At most a fixed number
// of blocks exist, so memory stays bounded: a producer faster than the hashing waits
// in Update for a block to come back. Final hands over the last, partial
// block, waits for every block and gives the digest.
//
// Thread model: one producer thread calls Update and Final; the hashing
// thread starts with the first full block (a stream shorter than a block is
// hashed by Final on the producer's thread) and only hashes what it is
// handed. The lock guards the queue, the free blocks and the count of
// blocks out; the digest state is touched by the hashing thread while blocks
// are out and by the producer only once all are back. Where the hashing
// thread cannot start, the producer hashes on its own thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "ostrellib/core/Md5.h"
#include "platform/system/NativeThread.h"

namespace ostrellib::core {

class Md5Pipeline {
public:
  static constexpr std::size_t kDefaultBlockSize = 256 * 1024;
  static constexpr std::size_t kDefaultBlocks = 8;

  // At most `blocks` blocks of `blockSize` bytes (each at least 1).
  explicit Md5Pipeline(std::size_t blockSize = kDefaultBlockSize, std::size_t blocks = kDefaultBlocks);
  // Lets the hashing thread finish what it was handed, then ends it.
  ~Md5Pipeline();
  Md5Pipeline(const Md5Pipeline&) = delete;
  Md5Pipeline& operator=(const Md5Pipeline&) = delete;

  void Update(const void* data, std::size_t length);
  // The digest of every byte given to Update (16 bytes, RFC 1321 order).
  // The pipeline is spent afterwards.
  void Final(uint8_t digest[16]);

  // Whether the hashing thread ran (for tests).
  bool UsedHashingThread() const { return started_; }

private:
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t length;
  };

  // Hands the filling block to the hashing thread (or hashes it here).
  void HandOver();
  void WaitForAllBlocks();
  void HashingLoop();

  const std::size_t blockSize_;
  const std::size_t blocks_;
  Md5Context context_;
  std::unique_ptr<uint8_t[]> filling_;
  std::size_t filled_ = 0;
  bool started_ = false;
  bool inline_ = false;  // the thread could not start: hash on the producer's thread
  platform::NativeThread thread_;

  std::mutex lock_;
  std::condition_variable handed_;    // the hashing thread waits for blocks
  std::condition_variable returned_;  // the producer waits for free blocks
  std::deque<Block> queue_;
  std::vector<std::unique_ptr<uint8_t[]>> free_;
  std::size_t allocated_ = 0;
  std::size_t out_ = 0;  // queued or being hashed
  bool stop_ = false;
};

} // namespace ostrellib::core
