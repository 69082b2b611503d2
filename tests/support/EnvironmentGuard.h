// Environment variables set for one test and put back as they were when the
// guard goes (most recent first). Not thread-safe, as the environment itself
// is not: set variables before the test starts threads that read them.
//
//   lmv::testing::EnvironmentGuard env;
//   env.Set("LMV_DEVICE_ROOT", root.c_str());
//   env.Set("LC_ALL", nullptr);  // unset for the test
#pragma once

#include <string>
#include <vector>

namespace lmv::testing {

class EnvironmentGuard {
public:
  EnvironmentGuard() = default;
  ~EnvironmentGuard();
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  // Sets the variable; a null value unsets it.
  void Set(const char* name, const char* value);

private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

} // namespace lmv::testing
