#include "agent/AgentVersionRecord.h"

namespace agent {

// File and product version 1.1.0.0 ("Lumavika Agent", lmv_agent.exe).
[[gnu::used]] extern const platform::wince::FixedFileVersion kAgentFileVersion =
    platform::wince::MakeFixedFileVersion(1, 1, 0, 0);

} // namespace agent
