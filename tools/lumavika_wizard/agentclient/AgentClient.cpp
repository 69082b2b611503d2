// Running one agent command: start, wait, read the answer, parse it.
#include "tools/lumavika_wizard/agentclient/AgentClient.h"

#include <mutex>

#include "platform/rapi/RapiTypes.h"
#include "platform/system/Tick.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"

namespace {

std::mutex g_waitTimesLock;
AgentWaitTimes g_waitTimes;

constexpr uint32_t kOutputReadBlock = 256;

void DeleteAgentOutput() {
  rapicall::CeSetFileAttributes(kAgentOutputFile, RAPI_FILE_ATTRIBUTE_NORMAL);
  rapicall::CeDeleteFile(kAgentOutputFile);
}

// The agent has finished once its answer exists and its busy flag is gone.
// The answer is looked at first: the agent creates the flag before it opens
// the answer and deletes it only after the answer is closed, so a flag seen
// missing after the answer was seen means the answer is whole. A flag that
// is missing alone may only mean that the agent has not started yet.
bool AgentHasFinished() {
  return DeviceFileExists(kAgentOutputFile) && !DeviceFileExists(kAgentRunningFlag);
}

// Puts the busy flag in place before the agent starts (the agent makes it
// again and deletes it once its answer is closed, or once it has given up
// writing one): from then on, a flag that is gone means the agent has ended.
bool PlaceRunningFlag() {
  ScopedRapiHandle file(rapicall::CeCreateFile(kAgentRunningFlag, RAPI_GENERIC_WRITE, 0, RAPI_CREATE_ALWAYS,
                                               RAPI_FILE_ATTRIBUTE_NORMAL));
  return file.IsValid();
}

// Starts the deployed agent with a command line and waits; an AgentWaitResult.
int StartDeployedAgent(AgentContext* context, const Astring& commandLine) {
  if (context == nullptr || !context->agentDeployed) {
    return kAgentWaitNotStarted;
  }
  Astring line = commandLine;
  const char16_t* wide = line.WStr();
  return StartAgentAndWait(context, kAgentProgramPath, wide != nullptr ? wide : u"");
}

} // namespace

AgentWaitTimes GetAgentWaitTimes() {
  std::lock_guard<std::mutex> lock(g_waitTimesLock);
  return g_waitTimes;
}

void SetAgentWaitTimes(const AgentWaitTimes& times) {
  std::lock_guard<std::mutex> lock(g_waitTimesLock);
  g_waitTimes = times;
}

int RunAgentCommand(AgentContext* context, Astring& result, const Astring& command, const Astring& arguments) {
  if (context == nullptr || !context->agentDeployed) {
    return kAgentNotDeployed;
  }
  Astring commandLine = command;
  commandLine.Append(" ");
  commandLine.Append(arguments);
  const int waited = StartDeployedAgent(context, commandLine);
  if (waited == kAgentWaitNoAnswer) {
    return kAgentReportedFailure;
  }
  if (waited != kAgentWaitFinished) {
    return kAgentNotFinished;
  }
  Astring answeredCommand;
  return ParseAgentOutput(context, answeredCommand, result);
}

bool StartAgent(AgentContext* context, const Astring& commandLine) {
  return StartDeployedAgent(context, commandLine) == kAgentWaitFinished;
}

int StartAgentAndWait(AgentContext* context, const std::u16string& program, const std::u16string& commandLine) {
  if (context == nullptr || !context->connector.connected) {
    return kAgentWaitNotConnected;
  }
  // An answer left by an earlier run must not be taken for this one's; when
  // it cannot be removed, no answer of this run could be told from it.
  DeleteAgentOutput();
  if (DeviceFileExists(kAgentOutputFile)) {
    return kAgentWaitNotStarted;
  }
  const bool flagPlaced = PlaceRunningFlag();
  if (!rapicall::CeCreateProcess(program, commandLine)) {
    if (flagPlaced) {
      rapicall::CeDeleteFile(kAgentRunningFlag);
    }
    return kAgentWaitNotStarted;
  }
  const AgentWaitTimes times = GetAgentWaitTimes();
  // The limit counts the sleeps, not the clock.
  uint64_t waited = 0;
  for (;;) {
    if (!context->connector.connected) {
      return kAgentWaitNotConnected;
    }
    if (AgentHasFinished()) {
      return kAgentWaitFinished;
    }
    // The flag placed before the start is gone: the agent has ended. It
    // removes the flag only after its answer is closed, so an answer that
    // is missing now will never come (the agent could not write it).
    if (flagPlaced && !DeviceFileExists(kAgentRunningFlag)) {
      return DeviceFileExists(kAgentOutputFile) ? kAgentWaitFinished : kAgentWaitNoAnswer;
    }
    if (waited >= times.limitMs) {
      return kAgentWaitTimedOut;
    }
    platform::Sleep(times.pollIntervalMs);
    waited += times.pollIntervalMs == 0 ? 1 : times.pollIntervalMs;
  }
}

std::u16string ReadAgentOutput(AgentContext* context) {
  if (context == nullptr || !context->connector.connected) {
    return kAgentNoOutput;
  }
  ScopedRapiHandle file(rapicall::CeCreateFile(kAgentOutputFile, RAPI_GENERIC_READ, RAPI_FILE_SHARE_READ,
                                               RAPI_OPEN_EXISTING, RAPI_FILE_ATTRIBUTE_NORMAL));
  if (!file.IsValid()) {
    return kAgentNoOutput;
  }
  std::u16string text;
  unsigned char block[kOutputReadBlock];
  for (;;) {
    uint32_t count = 0;
    if (!rapicall::CeReadFile(file.Get(), block, kOutputReadBlock, &count) || count == 0) {
      break;
    }
    count &= ~1u;
    for (uint32_t i = 0; i < count; i += 2) {
      const auto unit = static_cast<char16_t>(block[i] | (block[i + 1] << 8));
      if (unit == 0) {
        break;
      }
      text.push_back(unit);
    }
  }
  return text;
}

int ParseAgentOutput(AgentContext* context, Astring& command, Astring& result) {
  const std::u16string text = ReadAgentOutput(context);
  if (context != nullptr && context->connector.connected) {
    DeleteAgentOutput();
  }
  if (text == kAgentNoOutput) {
    return kAgentAnswerUnreadable;
  }
  std::u16string commandText;
  std::u16string resultText;
  bool inBracket = false;
  bool inResult = false;
  for (const char16_t c : text) {
    if (inBracket) {
      if (c == u']') {
        inBracket = false;
      } else {
        commandText.push_back(c);
      }
    } else if (c == u'[') {
      inBracket = true;
    } else if (c == u'\n') {
      inResult = true;
    } else if (inResult) {
      resultText.push_back(c);
    }
  }
  command = Astring(commandText.c_str());
  result = Astring(resultText.c_str());
  // The agent writes a failure with the failure text in the brackets and the
  // command as the result; either place means the command failed.
  if (result == kAgentFailureText || command == kAgentFailureText) {
    return kAgentReportedFailure;
  }
  return kAgentAnswered;
}
