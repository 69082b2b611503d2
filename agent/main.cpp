// lmv_agent: answers one command of the wizard per start.
#include "agent/AgentEntry.h"
#include "agent/AgentVersionRecord.h"
#include "platform/wince/Process.h"

int main(int argc, char** argv) {
  // The version record is read from this program's file; keep it linked in.
  const volatile uint32_t signature = agent::kAgentFileVersion.signature;
  (void)signature;
  return agent::WinMain(agent::AgentString(std::u16string_view(platform::wince::GetCommandLine(argc, argv))));
}
