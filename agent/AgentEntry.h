// The agent's exchange with the wizard: one command per start, answered
// through two files in the device root (the running flag and the output).
#pragma once

#include "agent/AgentCommands.h"
#include "agent/AgentString.h"

#include <vector>

namespace agent {

inline constexpr const char16_t* kRunningFlag = u"\\lmv_agent_running.flg";
inline constexpr const char16_t* kOutputFile = u"\\lmv_agent_output.dta";

// Splits the command line on blanks outside double quotes (the quotes are
// dropped; empty tokens and single-blank tokens are not kept).
std::vector<AgentString> SplitCommandLine(const AgentString& commandLine);

// Writes "[command]\nresult" and removes the flag.
bool WriteOutput(const AgentString& command, const AgentString& result);
// Writes "[text]\ncommand" and removes the flag.
bool WriteErrorOutput(const AgentString& command, const AgentString& text);
// Deletes the running flag: 6 attempts, 50 ms apart.
bool DeleteRunningFlag();

// Runs the whole exchange; returns the process exit code.
int WinMain(const AgentString& commandLine);

} // namespace agent
