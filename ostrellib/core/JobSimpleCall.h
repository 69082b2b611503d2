// A job that runs one call on a job thread and keeps its result.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "ostrellib/core/IJob.h"

namespace ostrellib::core {

template <typename Result>
class JobSimpleCall : public IJob {
public:
  JobSimpleCall(uint32_t jobType, std::function<Result()> call) : jobType_(jobType), call_(std::move(call)) {}

  // Runs the call once; the job is then done.
  bool Step() override {
    if (call_) {
      result_ = call_();
    }
    return false;
  }
  uint32_t GetJobType() override { return jobType_; }

  // The call's result; the default value until it ran.
  const Result& GetResult() const { return result_; }

private:
  uint32_t jobType_;
  Result result_{};
  std::function<Result()> call_;
};

} // namespace ostrellib::core
