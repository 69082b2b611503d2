// The SQL of the package database's schema: the statements that create a new
// file at version 1 and the steps that raise a file to the current version.
#pragma once

#include <vector>

namespace updaterlib::schema {

inline constexpr int kCurrentVersion = 4;

// The statements that create a new file at version 1, in order (drops first).
const std::vector<const char*>& CreateVersion1Statements();

struct UpgradeStep {
  int targetVersion;
  std::vector<const char*> statements;
};

// The steps from version 1 to the current version, in order.
const std::vector<UpgradeStep>& UpgradeSteps();

} // namespace updaterlib::schema
