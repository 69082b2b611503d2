/*
 * Looks up the programs linked into the wizard as byte arrays, by resource type and id. The result
 * points straight at the static array, so nothing is copied or freed and the pointer stays valid
 * while the program runs.
 */
#include "tools/lumavika_wizard/agentclient/ProgramResources.h"

#include <cstring>

namespace embedded {
// Generated at build time from the built programs.
extern const unsigned char kLmvAgentProgram[];
extern const size_t kLmvAgentProgramSize;
extern const unsigned char kMorviNaviProgram[];
extern const size_t kMorviNaviProgramSize;
} // namespace embedded

std::optional<ProgramResource> FindProgramResource(const char* type, int id) {
  if (type == nullptr || std::strcmp(type, "EXE") != 0) {
    return std::nullopt;
  }
  switch (id) {
  case kAgentResourceId:
    return ProgramResource{embedded::kLmvAgentProgram, embedded::kLmvAgentProgramSize};
  case kLauncherResourceId:
    return ProgramResource{embedded::kMorviNaviProgram, embedded::kMorviNaviProgramSize};
  default:
    return std::nullopt;
  }
}
