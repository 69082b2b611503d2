// Writing the agent and the launcher from the program's own resources to the
// handheld. Neither file is deleted again; the next deployment overwrites them.
#include "platform/rapi/RapiTypes.h"
#include "tools/lumavika_wizard/agentclient/AgentClient.h"
#include "tools/lumavika_wizard/agentclient/ProgramResources.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"

namespace {

// Writes the "EXE" resource of that id to a handheld file with one write.
// False when the resource is missing, the file cannot be created or fewer
// bytes than the resource holds were written.
bool WriteProgramResource(int id, const std::u16string& devicePath) {
  const std::optional<ProgramResource> resource = FindProgramResource("EXE", id);
  if (!resource || resource->size > UINT32_MAX) {
    return false;
  }
  ScopedRapiHandle file(rapicall::CeCreateFile(devicePath, RAPI_GENERIC_WRITE, 0, RAPI_CREATE_ALWAYS, 0));
  if (!file.IsValid()) {
    return false;
  }
  const auto size = static_cast<uint32_t>(resource->size);
  uint32_t written = 0;
  const bool wrote = rapicall::CeWriteFile(file.Get(), resource->data, size, &written);
  file.Close();
  return wrote && written == size;
}

} // namespace

bool DeployAgent(RapiConnector& connector) {
  if (!IsRapiLoaded()) {
    return false;
  }
  // Every device call needs the connection; without it nothing can be written.
  if (!connector.connected) {
    return false;
  }
  if (DeviceFileExists(kLauncherFamilyMarker) && !WriteProgramResource(kLauncherResourceId, kLauncherProgramPath)) {
    return false;
  }
  return WriteProgramResource(kAgentResourceId, kAgentProgramPath);
}
