/*
 * Loads the Remote API library at run time and keeps its entry points in a table indexed by
 * RapiEntry. The first IsRapiLoaded call triggers the load if nothing has done so before, and
 * callers then fetch pointers from the table. Module and table form one shared state and are
 * replaced together.
 */
#include "tools/lumavika_wizard/device/RapiBinding.h"

#include <array>
#include <cstdlib>
#include <memory>

#include "platform/system/Folders.h"
#include "platform/system/SharedLibrary.h"

namespace {

// The position in this list is the RapiEntry value, so names and enumerators must stay in the same
// order; a swap would hand out a function under the wrong signature.
const char16_t* const kEntryNames[kRapiEntryCount] = {
    u"CeRapiInitEx",        u"CeCreateFile",        u"CeRapiUninit",        u"CeCreateDirectory",
    u"CeSetFileAttributes", u"CeGetLastError",      u"CeWriteFile",         u"CeCloseHandle",
    u"CeCreateProcess",     u"CeGetFileSize",       u"CeReadFile",          u"CeDeleteFile",
    u"CeGetSpecialFolderPath", u"CeSHCreateShortcut", u"CeFindFirstFile",   u"CeFindNextFile",
    u"CeGetFileAttributes", u"CeMoveFile",
};

// The binding's state. The module is freed by the static clean-up at exit.
struct RapiBindingState {
  // Records that a load was attempted, not that it succeeded.
  bool loaded = false;
  std::unique_ptr<platform::SharedLibrary> module;
  std::array<RapiProc, kRapiEntryCount> entries{};
};

RapiBindingState& State() {
  static RapiBindingState state;
  return state;
}

} // namespace

const char16_t* RapiEntryName(RapiEntry entry) {
  return entry >= 0 && entry < kRapiEntryCount ? kEntryNames[entry] : u"";
}

std::string RapiLibraryPath() {
  const char* configured = std::getenv("LMV_RAPI_LIBRARY");
  if (configured != nullptr && *configured != '\0') {
    return configured;
  }
  const std::string folder = platform::GetProgramFolder();
  // The name is appended without a separator, so the folder has to bring its own.
  return folder.empty() ? std::string() : folder + "librapi.so";
}

void LoadRapi() {
  RapiBindingState& state = State();
  state.loaded = true;
  // Entry points of a freed module would point into unmapped code: they go
  // with it, so a failed reload leaves an empty table.
  state.entries.fill(nullptr);
  state.module.reset();
  state.module = platform::SharedLibrary::Open(RapiLibraryPath());
  if (!state.module) {
    return;
  }
  for (int i = 0; i < kRapiEntryCount; ++i) {
    // A name the library lacks leaves its slot null; whether that matters is decided in
    // IsRapiLoaded.
    state.entries[i] = GetRapiProc(kEntryNames[i]);
  }
}

RapiProc GetRapiProc(const std::u16string& name) {
  const RapiBindingState& state = State();
  if (!state.module) {
    return nullptr;
  }
  std::string narrow;
  narrow.reserve(name.size());
  for (char16_t c : name) {
    // The exported names are plain ASCII, so dropping the high byte loses nothing for them.
    narrow.push_back(static_cast<char>(c & 0xFF));
  }
  return reinterpret_cast<RapiProc>(state.module->Symbol(narrow.c_str()));
}

bool IsRapiLoaded() {
  if (!State().loaded) {
    LoadRapi();
  }
  const RapiBindingState& state = State();
  // Only indexes 0 to 13 are checked. A library without CeMoveFile, index 17, still counts as
  // loaded, and callers must expect a null for it.
  for (int i = 0; i < kRapiRequiredEntryCount; ++i) {
    if (state.entries[i] == nullptr) {
      return false;
    }
  }
  return true;
}

bool IsRapiLoadAttempted() { return State().loaded; }

RapiProc GetRapiEntry(RapiEntry entry) {
  return entry >= 0 && entry < kRapiEntryCount ? State().entries[entry] : nullptr;
}

void ResetRapiBindingForTesting() {
  RapiBindingState& state = State();
  state.entries.fill(nullptr);
  state.module.reset();
  // With the flag cleared, the next IsRapiLoaded loads again and reads the library path afresh.
  state.loaded = false;
}
