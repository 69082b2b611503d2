// The wizard's side of the handheld agent: writing the agent (and, on one
// family of handhelds, the launcher) to the handheld, running one command,
// and reading its answer.
//
// The agent runs as "\lmv_agent.exe" with a command line of the command name,
// a blank and the arguments. It creates the busy flag "lmv_agent_running.flg"
// in the device root (the wizard places it before the start as well), writes
// its answer to "\lmv_agent_output.dta" as UTF-16 text "[command]\nresult"
// (on failure "[error occured]\ncommand"), and then deletes the flag, also
// when it could not write the answer.
//
// Everything runs on the calling thread (the UI thread), which blocks while
// the agent works. Only one command may run on a handheld at a time: the flag
// and the answer file have fixed names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "tools/lumavika_wizard/agentclient/Storage.h"
#include "tools/lumavika_wizard/device/RapiConnector.h"

// A connection to the handheld with the flag that this caller deployed the agent.
struct AgentContext {
  RapiConnector connector;
  bool agentDeployed = false;  // DeployAgent returned true
};

// Results of RunAgentCommand and QueryMountPoints.
enum AgentCommandResult : int {
  kAgentAnswered = 1,
  kAgentAnswerUnreadable = 2,  // also: the connector is not connected
  kAgentReportedFailure = 3,
  kAgentNotFinished = 4,       // not started, or not finished in time
  kAgentNotDeployed = 6,
};

// Results of StartAgentAndWait.
enum AgentWaitResult : int {
  kAgentWaitFinished = 1,
  kAgentWaitNotConnected = 2,
  kAgentWaitNotStarted = 8,
  kAgentWaitTimedOut = 9,
  kAgentWaitNoAnswer = 10,  // the agent ended without writing an answer
};

// How often the agent is checked, and how long (counted in polling sleeps)
// it may take before it counts as hung.
struct AgentWaitTimes {
  uint32_t pollIntervalMs = 50;
  uint32_t limitMs = 300000;
};
AgentWaitTimes GetAgentWaitTimes();
// Test seam: replaces the times process-wide.
void SetAgentWaitTimes(const AgentWaitTimes& times);

// Handheld files of the protocol.
inline constexpr const char16_t* kAgentProgramPath = u"\\lmv_agent.exe";
inline constexpr const char16_t* kLauncherProgramPath = u"\\Windows\\MorviNavi.exe";
inline constexpr const char16_t* kLauncherFamilyMarker = u"\\Windows\\PlayMP3.exe";
inline constexpr const char16_t* kAgentRunningFlag = u"lmv_agent_running.flg";
inline constexpr const char16_t* kAgentOutputFile = u"\\lmv_agent_output.dta";
// What ReadAgentOutput gives when there is no answer to read.
inline constexpr const char16_t* kAgentNoOutput = u"<error>";
// The agent's result text (or bracketed part) of a failed command.
inline constexpr const char* kAgentFailureText = "error occured";

// Writes the agent to "\lmv_agent.exe" and, where "\Windows\PlayMP3.exe"
// exists, the launcher to "\Windows\MorviNavi.exe". True when every file was
// written whole. The caller stores the result in AgentContext::agentDeployed.
bool DeployAgent(RapiConnector& connector);

// Runs one command and gives its result text. An AgentCommandResult; an
// agent that ended without writing an answer gives kAgentReportedFailure.
int RunAgentCommand(AgentContext* context, Astring& result, const Astring& command, const Astring& arguments);

// Starts the deployed agent with a command line and waits for it to finish.
bool StartAgent(AgentContext* context, const Astring& commandLine);

// Removes an earlier answer, places the busy flag, starts the program and
// waits until its answer exists and its busy flag is gone, or the time limit
// has passed. A flag that is gone with no answer ends the wait at once
// (kAgentWaitNoAnswer): the agent gave up writing its answer. An earlier
// answer that cannot be removed counts as a failed start. An AgentWaitResult.
int StartAgentAndWait(AgentContext* context, const std::u16string& program, const std::u16string& commandLine);

// The answer file's text, or kAgentNoOutput when it cannot be opened.
std::u16string ReadAgentOutput(AgentContext* context);

// Reads the answer, deletes the answer file, and splits the answer into the
// bracketed command and the result. 1 answered, 2 no answer, 3 the agent
// reported failure.
int ParseAgentOutput(AgentContext* context, Astring& command, Astring& result);

// Asks the agent for the handheld's storages ("GetMountPoints"), trying up to
// four times, and fills the list in the agent's order. The list is left as
// it was on failure. An AgentCommandResult.
int QueryMountPoints(AgentContext* context, std::vector<MountPoint>& mountPoints);

// The storages of a "GetMountPoints" result text: entries of the form
// "name":free/total; with nothing between them. Names may hold ':', '/' and ';'.
std::vector<MountPoint> ParseMountPoints(const Astring& text);
