// The commands the agent answers. Each takes the argument vector (entry 0 is
// the command name, entries 1 and up its arguments, padded with empty
// strings) and assigns its result text; false reports failure.
#pragma once

#include "agent/AgentString.h"

#include <cstdint>
#include <vector>

namespace agent {

using AgentArguments = std::vector<AgentString>;

// One storage as the agent reports it.
struct AgentMountPoint {
  static constexpr uint32_t kMaxName = 255;  // characters, without the terminator
  AgentString name;
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
};

bool GetAgentVersion(const AgentArguments& arguments, AgentString& result);
bool GetVersions(const AgentArguments& arguments, AgentString& result);
bool GetMountPoints(const AgentArguments& arguments, AgentString& result);
bool GetFileVersion(const AgentArguments& arguments, AgentString& result);
bool GetMD5FileChecksum(const AgentArguments& arguments, AgentString& result);
bool GetDbVersion(const AgentArguments& arguments, AgentString& result);
bool GetFpakVersion(const AgentArguments& arguments, AgentString& result);

// The storages in the order reported: the object store, then the cards.
bool ListMountPoints(std::vector<AgentMountPoint>& mountPoints);

} // namespace agent
