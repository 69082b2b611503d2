#include "agent/AgentEntry.h"

#include "platform/wince/DeviceRoot.h"
#include "platform/wince/Process.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace agent {

namespace {

using Command = bool (*)(const AgentArguments&, AgentString&);

struct NamedCommand {
  const char16_t* name;
  Command run;
};

constexpr NamedCommand kCommands[] = {
    {u"GetAgentVersion", GetAgentVersion},   {u"GetVersions", GetVersions},
    {u"GetMountPoints", GetMountPoints},     {u"GetFileVersion", GetFileVersion},
    {u"GetMD5FileChecksum", GetMD5FileChecksum}, {u"GetDbVersion", GetDbVersion},
    {u"GetFpakVersion", GetFpakVersion},
};

std::optional<std::string> HostPath(const char16_t* handheldPath) {
  return platform::wince::MapHandheldPath(std::u16string_view(handheldPath));
}

void CreateRunningFlag() {
  if (const auto path = HostPath(kRunningFlag)) {
    if (std::FILE* flag = std::fopen(path->c_str(), "wb")) std::fclose(flag);
  }
}

void AppendUtf16Le(std::string& bytes, const AgentString& text) {
  for (uint32_t i = 0; i < text.Length(); ++i) {
    bytes.push_back(static_cast<char>(text[i] & 0xFF));
    bytes.push_back(static_cast<char>(text[i] >> 8));
  }
}

// Writes "[first]\nsecond" as UTF-16LE without byte-order mark or terminator,
// then removes the flag, also when the output cannot be written (the wizard
// would otherwise wait for a flag that never goes). A partly written output
// is removed, so the wizard reads it as unreadable rather than as an answer.
bool WriteForm(const AgentString& first, const AgentString& second) {
  std::string bytes;
  AppendUtf16Le(bytes, u"[");
  AppendUtf16Le(bytes, first);
  AppendUtf16Le(bytes, u"]\n");
  AppendUtf16Le(bytes, second);

  bool written = false;
  if (const auto path = HostPath(kOutputFile)) {
    if (std::FILE* file = std::fopen(path->c_str(), "wb")) {
      const bool complete = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
      written = (std::fclose(file) == 0) && complete;
      if (!written) std::remove(path->c_str());
    }
  }
  DeleteRunningFlag();
  return written;
}

} // namespace

std::vector<AgentString> SplitCommandLine(const AgentString& commandLine) {
  std::vector<AgentString> tokens;
  AgentString token;
  bool inQuotes = false;
  for (uint32_t i = 0; i < commandLine.Length(); ++i) {
    const char16_t unit = commandLine[i];
    if (unit == u' ' && !inQuotes) {
      if (!token.IsEmpty() && !(token.Length() == 1 && token[0] == u' ')) tokens.push_back(token);
      token = AgentString();
    } else if (unit == u'"') {
      inQuotes = !inQuotes;
    } else {
      token += unit;
    }
  }
  if (!token.IsEmpty()) tokens.push_back(token);
  return tokens;
}

bool DeleteRunningFlag() {
  const auto path = HostPath(kRunningFlag);
  if (!path) return false;
  for (int attempt = 0; attempt < 6; ++attempt) {
    if (attempt > 0) platform::wince::Sleep(50);
    if (std::remove(path->c_str()) == 0) return true;
  }
  return false;
}

bool WriteOutput(const AgentString& command, const AgentString& result) {
  return WriteForm(command, result);
}

bool WriteErrorOutput(const AgentString& command, const AgentString& text) {
  return WriteForm(text, command);
}

int WinMain(const AgentString& commandLine) {
  CreateRunningFlag();
  AgentString name;
  try {
    AgentArguments arguments = SplitCommandLine(commandLine);
    while (arguments.size() < 6) arguments.emplace_back();
    name = arguments[0];
    for (const NamedCommand& command : kCommands) {
      if (name == command.name) {
        AgentString result;
        if (command.run(arguments, result)) {
          return WriteOutput(name, result) ? 0 : 1;
        }
        WriteErrorOutput(name, u"error occured");
        return 1;
      }
    }
    return WriteErrorOutput(name, u"not implemented") ? 0 : 1;
  } catch (const std::exception&) {
    // Out of memory (or another failure that unwinds): still the failure
    // form, and the flag goes, so the wizard does not wait for its time-out.
    try {
      WriteErrorOutput(name, u"error occured");
    } catch (const std::exception&) {
      DeleteRunningFlag();
    }
    return 1;
  }
}

} // namespace agent
