// The thread of one libcurl request: Run performs the transfer in place of
// an event loop; ExitInstance settles the end status; the end is reported
// as the thread's very last act, which deletes the request and this object.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ostrellib/core/Md5Pipeline.h"
#include "ostrellib/system/Athr.h"
#include "platform/system/FileApi.h"
#include "tools/lumavika_wizard/transport/HttpRequestWizard.h"
#include "tools/lumavika_wizard/transport/HttpTransportSettings.h"

class HttpRequestWizard::RequestThr : public Athr {
public:
  // The body goes to libcurl in blocks of this size.
  static constexpr long kReceiveBufferSize = 512 * 1024;
  static constexpr uint32_t kProgressIntervalMs = 250;
  // The longest wait between two steps of a transfer with nothing to do.
  static constexpr int kPollIntervalMs = 1000;

  RequestThr(HttpRequestWizard* owner, const lumavika::transport::HttpTransportSettings& settings);
  ~RequestThr() override;

  void Run() override;
  int ExitInstance() override;
  void OnThreadEnd() override;

  // From any thread; wakes a transfer waiting for data, so that it ends at
  // once. True when the end status had already been settled.
  bool RequestCancel();
  bool IsCancelRequested() const { return cancel_.load(std::memory_order_acquire); }

private:
  // The target file, written through the platform's file layer (so that its
  // failures, a full disk among them, come back as they do for every file).
  class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Close(); }
    bool Create(const char* path);
    bool IsOpen() const { return handle_ != platform::kInvalidFileHandle; }
    // Writes all bytes; false (and the bytes that went in `written`) when the file takes fewer.
    bool Write(const char* data, std::size_t bytes, std::size_t* written);
    void Close();

  private:
    platform::FileHandle handle_ = platform::kInvalidFileHandle;
  };
  struct CurlCleanup {
    void operator()(void* handle) const;
  };
  struct MultiCleanup {
    void operator()(void* handle) const;
  };

  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* thread);
  static int TransferInfoCallback(void* thread, int64_t, int64_t, int64_t, int64_t);
  std::size_t Write(const char* data, std::size_t bytes);
  // Closes the target file; false when its last data could not be written.
  bool CloseOutput();
  void DeleteTarget();
  std::string BuildUrl(void* curl) const;
  // Runs the transfer of the easy handle to its end (or the cancel); its
  // result, a CURLcode.
  int Perform(void* easy);

  std::atomic<bool> cancel_{false};
  OutputFile output_;
  std::unique_ptr<void, CurlCleanup> curl_;
  uint64_t bytesWritten_ = 0;
  // The MD5 of every byte written to the target file, in order: a complete
  // body's digest goes with the end report, so the requester need not read
  // the file again. It is computed on a thread of its own, so that the
  // transfer runs at the speed of receiving and writing.
  ostrellib::core::Md5Pipeline digest_;
  HttpRequestWizard* const owner_;
  int32_t status_ = 0;
  uint32_t lastProgressTick_ = 0;
  bool progressReported_ = false;
  bool notFound_ = false;
  bool fileFailed_ = false;
  bool ran_ = false;
  const lumavika::transport::HttpTransportSettings settings_;
  std::mutex endLock_;
  bool ended_ = false;
  // The multi handle while a transfer runs, for the cancel's wake-up. Lock
  // order: endLock_ before wakeLock_.
  std::mutex wakeLock_;
  void* multi_ = nullptr;
};
