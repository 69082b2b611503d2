/*
 * Runs a callable on a pthread whose stack size the caller picks. Start hands a heap copy of the
 * callable to ThreadEntry, which destroys it when the body returns. From then on started_ marks a
 * handle that still has to be joined or detached once, and Join, Detach and the destructor all go
 * by it.
 */
#include "platform/system/NativeThread.h"

#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "platform/system/ErrorCodes.h"

namespace platform {
namespace {

void* ThreadEntry(void* argument) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
  return nullptr;
}

} // namespace

NativeThread::~NativeThread() {
  if (started_) {
    Join();
  }
}

std::size_t NativeThread::ClampStackSize(std::size_t bytes) {
  long minimum = sysconf(_SC_THREAD_STACK_MIN);
  // sysconf returns -1 when it has no value to give; PTHREAD_STACK_MIN then takes over.
  if (minimum < PTHREAD_STACK_MIN) {
    minimum = PTHREAD_STACK_MIN;
  }
  return bytes < static_cast<std::size_t>(minimum) ? static_cast<std::size_t>(minimum) : bytes;
}

bool NativeThread::Start(uint32_t stackBytes, std::function<void()> body) {
  if (started_) {
    return false;
  }
  pthread_attr_t attributes;
  if (int err = pthread_attr_init(&attributes); err != 0) {
    SetLastErrorFromErrno(err);
    return false;
  }
  int err = pthread_attr_setstacksize(&attributes, ClampStackSize(stackBytes));
  // The callable lives on the heap because the new thread may still be running it after Start has
  // returned; if no thread is created, this pointer frees it.
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t thread{};
  if (err == 0) {
    err = pthread_create(&thread, &attributes, &ThreadEntry, owned.get());
  }
  pthread_attr_destroy(&attributes);
  if (err != 0) {
    SetLastErrorFromErrno(err);
    return false;
  }
  owned.release();  // the new thread owns it now
  handle_ = static_cast<unsigned long>(thread);
  started_ = true;
  return true;
}

void NativeThread::Join() {
  if (started_) {
    pthread_join(static_cast<pthread_t>(handle_), nullptr);
    started_ = false;
  }
}

void NativeThread::Detach() {
  if (started_) {
    pthread_detach(static_cast<pthread_t>(handle_));
    started_ = false;
  }
}

} // namespace platform
