/*
 * Locates, loads and shares one settings object, derives the data folder and the log path, and
 * turns the log section into sinks. The first GetConfigIni fixes the path, fills the object from
 * disk and then calls ConfigureLogSinks, which comes back through GetConfigIni and may ask for the
 * default log path. The computed values sit in one ConfigState and stay until they are set again
 * or reset. A folder chosen with SetDataDirectory therefore moves the default log only if it is
 * set before that path is first asked for.
 */
#include "ostrellib/core/ConfigFile.h"

#include <atomic>
#include <mutex>
#include <string>

#include "ostrellib/debug/Log.h"
#include "ostrellib/debug/LogSink.h"
#include "ostrellib/files/Afile.h"
#include "ostrellib/files/FileSystem.h"

namespace {

constexpr const char* kLogSection = "LOG";
constexpr const char* kProductName = "Lumavika";

// The mutex is recursive because GetConfigIni holds it while BuildIniFilePath and, through
// ConfigureLogSinks, GetDefaultLogFilePath and GetDataDirectory lock it again on the same thread.
struct ConfigState {
  std::recursive_mutex lock;
  Astring settingsPath;
  std::atomic<Aini*> settings{nullptr};
  Astring dataDirectory;
  bool dataDirectoryKnown = false;
  Astring defaultLogPath;
  bool defaultLogPathKnown = false;
};

ConfigState& State() {
  static ConfigState state;
  return state;
}

void FillProgramPaths() {
  if (ProgramDirectory().IsEmpty()) {
    GetProgramDirectory();
  }
  if (ProgramName().IsEmpty()) {
    GetProgramName();
  }
}

std::string IniPath(const char* folder, const char* name) { return std::string(folder) + "/" + name + ".ini"; }

// The value of a [LOG] entry that counts as set: present and not starting with ';'.
const AiniEntry* UsableLogEntry(Aini& ini, const char* key) {
  // An entry with a null value still passes, so callers must test the value before reading it.
  const AiniEntry* entry = ini.FindEntry(kLogSection, key);
  if (entry == nullptr || (entry->value != nullptr && entry->value[0] == ';')) {
    return nullptr;
  }
  return entry;
}

} // namespace

Aini* GetIniInstance(const char* path) {
  static Aini instance;
  instance.Reset(path);
  return &instance;
}

void BuildIniFilePath(const char* folder) {
  FillProgramPaths();
  const char* base = folder != nullptr ? folder : "";
  std::string path = IniPath(base, ProgramName().c_str());
  // With neither file present the path keeps the program name: for folder "/opt/app" and program
  // "viewer" it stays "/opt/app/viewer.ini".
  if (!FileExists(Astring(path.c_str()))) {
    const std::string fallback = IniPath(base, kProductName);
    if (FileExists(Astring(fallback.c_str()))) {
      path = fallback;
    }
  }
  std::lock_guard<std::recursive_mutex> guard(State().lock);
  State().settingsPath = path.c_str();
}

const Astring& GetIniFilePath() { return State().settingsPath; }

Aini* GetConfigIni() {
  ConfigState& state = State();
  if (Aini* settings = state.settings.load(std::memory_order_acquire)) {
    return settings;
  }
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  // Another thread may have stored the pointer while this one waited for the lock.
  if (Aini* settings = state.settings.load()) {
    return settings;
  }
  if (state.settingsPath.IsEmpty()) {
    FillProgramPaths();
    BuildIniFilePath(ProgramDirectory().c_str());
  }
  const std::string path(state.settingsPath.c_str());
  Aini* ini = GetIniInstance(path.c_str());
  // Stored before loading because ConfigureLogSinks calls GetConfigIni again on this thread; with
  // the pointer still null, that call would start the load over.
  state.settings.store(ini, std::memory_order_release);

  Afile probe;
  if (!probe.FindNext(path.c_str())) {
    ini->InitDefaults();
    ini->Save();
  }
  probe.Close();

  if (ini->File().OpenRead()) {
    // Sinks are attached only after a successful load, since their keys come from the file.
    if (ini->Load()) {
      ConfigureLogSinks();
    }
    ini->File().Close();
  }
  return ini;
}

bool IsLogSinkConfigured(const char* sinkName) {
  Aini* ini = GetConfigIni();
  // For the sink "File" this tries File.Error to File.Debug, so the level constants must stay
  // consecutive. A value starting with ';' counts here too, though RegisterLogSinkFromIni then
  // attaches the sink with an empty list.
  for (int level = ostrellib::debug::kError; level <= ostrellib::debug::kDebug; ++level) {
    const std::string key = std::string(sinkName) + "." + ostrellib::debug::LevelName(level);
    const AiniEntry* entry = ini->FindEntry(kLogSection, key.c_str());
    if (entry != nullptr && entry->value != nullptr && entry->value[0] != '\0') {
      return true;
    }
  }
  return false;
}

void RegisterLogSinkFromIni(const char* sinkName, ostrellib::debug::LogSink* sink) {
  Aini* ini = GetConfigIni();
  for (int level = ostrellib::debug::kError; level <= ostrellib::debug::kDebug; ++level) {
    const std::string key = std::string(sinkName) + "." + ostrellib::debug::LevelName(level);
    std::string list;
    if (const AiniEntry* entry = UsableLogEntry(*ini, key.c_str())) {
      list = entry->value != nullptr ? entry->value : "";
    } else {
      ini->SetString(kLogSection, key.c_str(), "");
    }
    // Runs for every level, with an empty list where nothing usable is set.
    ostrellib::debug::AttachSink(list, level, sink);
  }
}

void ConfigureLogSinks() {
  Aini* ini = GetConfigIni();
  // Sinks belong to the sink registry, which deletes them at exit.
  if (IsLogSinkConfigured("Debugger")) {
    RegisterLogSinkFromIni("Debugger", new ostrellib::debug::DebugSink());
  }
  if (IsLogSinkConfigured("StdErr")) {
    std::string colours = "RYwc";
    const AiniEntry* entry = UsableLogEntry(*ini, "StdErr.Colors");
    if (entry != nullptr && entry->value != nullptr) {
      colours = entry->value;
    } else {
      ini->SetString(kLogSection, "StdErr.Colors", "RYwc");
    }
    RegisterLogSinkFromIni("StdErr", new ostrellib::debug::StdErrSink(colours.c_str()));
  }
  if (IsLogSinkConfigured("File")) {
    const AiniEntry* entry = ini->FindEntry(kLogSection, "File.Path");
    const std::string path =
        entry != nullptr && entry->value != nullptr && entry->value[0] != '\0' ? entry->value : GetDefaultLogFilePath();
    RegisterLogSinkFromIni("File", new ostrellib::debug::FileSink(path.c_str()));
  }
}

const char* GetDataDirectory() {
  ConfigState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  if (state.dataDirectoryKnown) {
    return state.dataDirectory.c_str();
  }
  Astring documents;
  // A failure is not remembered, so a later call tries again.
  if (!GetDocumentsFolder(documents)) {
    return nullptr;
  }
  FillProgramPaths();
  // The name is appended without a '/', so the text from GetDocumentsFolder has to end in one for
  // the folder to lie inside it.
  const std::string candidate = std::string(documents.c_str()) + kProductName;
  const bool holdsSettings = FileExists(Astring(IniPath(candidate.c_str(), ProgramName().c_str()).c_str())) ||
                             FileExists(Astring(IniPath(candidate.c_str(), kProductName).c_str()));
  if (IsDirectory(Astring(candidate.c_str())) && holdsSettings) {
    state.dataDirectory = candidate.c_str();
  } else {
    state.dataDirectory = ProgramDirectory();
  }
  state.dataDirectoryKnown = true;
  // The pointer refers to the shared string, so copy the text if SetDataDirectory may run later.
  return state.dataDirectory.c_str();
}

bool SetDataDirectory(const Astring& folder) {
  ConfigState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  if (!folder.IsEmpty()) {
    if (FileExists(folder)) {
      state.dataDirectory = folder;
      state.dataDirectoryKnown = true;
      return true;
    }
    // A rejected folder still settles the question: the program folder is stored as known, and
    // GetDataDirectory no longer looks in the documents folder.
    FillProgramPaths();
    state.dataDirectory = ProgramDirectory();
    state.dataDirectoryKnown = true;
    return false;
  }
  Astring documents;
  if (!GetDocumentsFolder(documents)) {
    return false;
  }
  const std::string candidate = std::string(documents.c_str()) + kProductName;
  MakeDirectory(candidate.c_str());
  // The folder may exist already, so this check decides and not the outcome of MakeDirectory; on
  // failure the previous data folder stays.
  if (!IsDirectory(Astring(candidate.c_str()))) {
    return false;
  }
  state.dataDirectory = candidate.c_str();
  state.dataDirectoryKnown = true;
  return true;
}

const char* GetDefaultLogFilePath() {
  ConfigState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  if (!state.defaultLogPathKnown) {
    FillProgramPaths();
    const char* data = GetDataDirectory();
    // The program folder stands in when the documents folder is unknown, and the path built from
    // it is then kept as well.
    const std::string folder = data != nullptr ? data : ProgramDirectory().c_str();
    state.defaultLogPath = (folder + "/" + ProgramName().c_str() + ".log").c_str();
    state.defaultLogPathKnown = true;
  }
  return state.defaultLogPath.c_str();
}

void ResetConfigurationForTesting() {
  ConfigState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.lock);
  state.settingsPath = "";
  // Only the pointer is dropped; the Aini object lives on and is reset by GetIniInstance in the
  // next GetConfigIni.
  state.settings.store(nullptr);
  state.dataDirectory = "";
  state.dataDirectoryKnown = false;
  state.defaultLogPath = "";
  state.defaultLogPathKnown = false;
  GetProgramDirectory();
  GetProgramName();
}
