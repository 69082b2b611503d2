/*
 * Checks how the program's settings file is found and read, and how it leads to log sinks, a data
 * folder and debug console columns. The fixture builds a temporary root with a home and a bin
 * folder and points the environment and the program path at them. The first GetConfigIni call of a
 * test loads the file and attaches the sinks, so the settings have to be written before it. Sinks
 * and console settings belong to the whole process and are therefore cleared before and after each
 * test.
 */
#include "ostrellib/core/ConfigFile.h"

#include <filesystem>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ostrellib/core/DebugConsoleSettings.h"
#include "ostrellib/debug/Log.h"
#include "ostrellib/debug/LogSink.h"
#include "ostrellib/files/FileSystem.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"

// Two modules are needed to show that a setting which names one leaves the other alone.
LMV_DEFINE_LOG_MODULE(g_logSettingsTest, "SettingsTest");
LMV_DEFINE_LOG_MODULE(g_logOtherTest, "OtherTest");

namespace {

namespace fs = std::filesystem;
using ostrellib::debug::LogSink;
using lmv::testing::CaptureSink;
using lmv::testing::EnvironmentGuard;
using lmv::testing::ProgramEnvironment;
using lmv::testing::TempFolder;

// A channel's column is assigned when console settings are read, from the order of names in the
// Modules key; -1 means that it has no column.
DebugConsoleChannel g_routeSearch("RouteSearch");
DebugConsoleChannel g_engine("A3dEngine");

class ConfigFileTest : public ::testing::Test {
protected:
  // Sinks left by an earlier test would spoil the counts, so they go first. With XDG_DOCUMENTS_DIR
  // unset, the documents folder is the one named Documents under HOME.
  ConfigFileTest() {
    ostrellib::debug::DestroyAllSinks();
    env_.Set("HOME", (root_ / "home").c_str());
    env_.Set("XDG_DOCUMENTS_DIR", nullptr);
    fs::create_directories(root_ / "home");
    fs::create_directories(Program());
    program_.SetProgramPath(Program() + "/P");
    DebugConsoleSettings::ResetForTesting();
  }
  // The body runs before the members are destroyed, so a file sink is gone while root_ still holds
  // the folder of its log.
  ~ConfigFileTest() override {
    ostrellib::debug::DestroyAllSinks();
    DebugConsoleSettings::ResetForTesting();
  }

  std::string Program() const { return root_ / "bin"; }
  void WriteSettings(const std::string& text, const char* name = "P.ini") { root_.Write(std::string("bin/") + name, text); }

  static int SinkCount() {
    int count = 0;
    for (LogSink* sink = ostrellib::debug::FirstSink(); sink != nullptr; sink = sink->NextSink()) {
      ++count;
    }
    return count;
  }
  // The level at which the module's slots hold a sink of type T, or 0.
  template <typename T>
  static int LevelOf(const ostrellib::debug::LogModule& module) {
    // The first empty slot ends the search, which relies on slots being filled from the front.
    for (int slot = 0; slot < ostrellib::debug::LogModule::kSlots && module.Sink(slot) != nullptr; ++slot) {
      if (dynamic_cast<T*>(module.Sink(slot)) != nullptr) {
        return module.SinkLevel(slot);
      }
    }
    return 0;
  }
  // Tells an absent key from one that is present without a value: the first gives "<missing>", the
  // second an empty string.
  static std::string Value(const char* section, const char* key) {
    const AiniEntry* entry = GetConfigIni()->FindEntry(section, key);
    return entry == nullptr ? "<missing>" : entry->value != nullptr ? entry->value : "";
  }

  TempFolder root_;
  EnvironmentGuard env_;
  ProgramEnvironment program_;
};

TEST_F(ConfigFileTest, SettingsFileIsNamedAfterTheProgramElseLumavika) {
  WriteSettings("[A]\nx=1\n", "Lumavika.ini");
  BuildIniFilePath(Program().c_str());
  EXPECT_EQ(GetIniFilePath(), (Program() + "/Lumavika.ini").c_str());
  WriteSettings("[A]\nx=2\n");
  // The file is chosen by what exists when this call runs, so the path is built again after P.ini
  // appears and takes precedence.
  BuildIniFilePath(Program().c_str());
  EXPECT_EQ(GetIniFilePath(), (Program() + "/P.ini").c_str());
  EXPECT_EQ(Value("A", "x"), "2");
}

TEST_F(ConfigFileTest, FileSinkAtInfoForOneModule) {
  // The key joins a sink and a level, and the value names the modules that sink hears at that
  // level.
  WriteSettings("[LOG]\nFile.Info = SettingsTest\n");
  Aini* ini = GetConfigIni();
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(GetConfigIni(), ini);
  ASSERT_EQ(SinkCount(), 1);
  auto* sink = dynamic_cast<ostrellib::debug::FileSink*>(ostrellib::debug::FirstSink());
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->Argument(), Program() + "/P.log");
  EXPECT_EQ(LevelOf<ostrellib::debug::FileSink>(g_logSettingsTest), ostrellib::debug::kInfo);
  EXPECT_EQ(g_logSettingsTest.MaxLevel(), ostrellib::debug::kInfo);
  EXPECT_EQ(LevelOf<ostrellib::debug::FileSink>(g_logOtherTest), 0);
  // The missing levels are written back as empty lists in memory only.
  EXPECT_EQ(Value("LOG", "File.Error"), "");
  EXPECT_TRUE(ini->IsModified());
  // The entries added in memory mark the object as modified, yet the file on disk keeps its exact
  // text.
  EXPECT_EQ(TempFolder::Read(Program() + "/P.ini"), "[LOG]\nFile.Info = SettingsTest\n");

  // An info sink takes the first message and drops the more detailed second one. The third is an
  // error, but its module has no sink at all.
  LMV_LOG(g_logSettingsTest, ostrellib::debug::kInfo, "heard %i", 1);
  LMV_LOG(g_logSettingsTest, ostrellib::debug::kDebug, "not heard %i", 2);
  LMV_LOG(g_logOtherTest, ostrellib::debug::kError, "not heard %i", 3);
  // The sink is still attached here, so its text must reach the file without waiting for the sink
  // to be destroyed.
  const std::string log = TempFolder::Read(Program() + "/P.log");
  EXPECT_NE(log.find("heard 1"), std::string::npos);
  EXPECT_EQ(log.find("not heard"), std::string::npos);
}

TEST_F(ConfigFileTest, StdErrAndDebuggerSinks) {
  WriteSettings("[LOG]\nStdErr.Error=;SettingsTest\nDebugger.Error = ALL\nDebugger.Debug = SettingsTest\n"
                "File.Path = /nonexistent/x.log\n");
  GetConfigIni();
  // The two are the standard-error and debugger sinks; File.Path alone, without a level key,
  // creates no file sink.
  ASSERT_EQ(SinkCount(), 2);
  // The standard-error sink exists but hears nothing; its key is emptied.
  EXPECT_EQ(LevelOf<ostrellib::debug::StdErrSink>(g_logSettingsTest), 0);
  EXPECT_EQ(Value("LOG", "StdErr.Error"), "");
  EXPECT_EQ(Value("LOG", "StdErr.Colors"), "RYwc");
  // The module is covered by ALL at error and named again at debug, and the more detailed level
  // wins. The other module keeps the error level from ALL.
  EXPECT_EQ(LevelOf<ostrellib::debug::DebugSink>(g_logSettingsTest), ostrellib::debug::kDebug);
  EXPECT_EQ(LevelOf<ostrellib::debug::DebugSink>(g_logOtherTest), ostrellib::debug::kError);
}

TEST_F(ConfigFileTest, NoSettingsFileMeansNoSinksAndNoFile) {
  Aini* ini = GetConfigIni();
  // Without a file the log keys are not filled in either, unlike when a LOG section was read.
  EXPECT_EQ(ini->EntryCount(), 0);
  EXPECT_EQ(SinkCount(), 0);
  EXPECT_EQ(ini->GetInt("Updater", "Retries", 3), 3);
  EXPECT_FALSE(fs::exists(Program() + "/P.ini"));
}

TEST_F(ConfigFileTest, BadSettingsFilesLoadWithoutACrash) {
  // Strings together a byte order mark, control bytes, an unclosed bracket, a line of bare equals
  // signs, an open quote, a very long line and a zero byte.
  std::string garbage = "\xEF\xBB\xBF\x01\x02[\n==\n'unterminated";
  garbage += std::string(100000, 'x');
  // Added as a single character, since appending it as a C string would add nothing.
  garbage.push_back('\0');
  garbage += "]\n[LOG]\nFile.Debug=SettingsTest\n";
  WriteSettings(garbage);
  CaptureSink capture;
  // Attached before the first GetConfigIni call, because the parser's messages are produced during
  // loading.
  ostrellib::debug::AttachSink("Aini", ostrellib::debug::kDebug, &capture);
  Aini* ini = GetConfigIni();
  EXPECT_GT(ini->EntryCount(), 0);
  EXPECT_FALSE(capture.lines.empty());
}

TEST_F(ConfigFileTest, DataFolderIsTheDocumentsProductFolderWhenItHoldsTheSettings) {
  const std::string documents = root_ / "docs";
  env_.Set("XDG_DOCUMENTS_DIR", documents.c_str());
  fs::create_directories(documents + "/Lumavika");
  EXPECT_STREQ(GetDataDirectory(), Program().c_str());  // no settings file there

  // Makes the next call search again, so that the file written below counts.
  ResetConfigurationForTesting();
  // An empty file is enough: the folder qualifies because the file exists, whatever it contains.
  root_.Write("docs/Lumavika/P.ini", "");
  EXPECT_EQ(std::string(GetDataDirectory()), documents + "/Lumavika");
  EXPECT_EQ(std::string(GetDefaultLogFilePath()), documents + "/Lumavika/P.log");

  ResetConfigurationForTesting();
  env_.Set("XDG_DOCUMENTS_DIR", nullptr);
  // The general Lumavika.ini qualifies a folder just as P.ini does.
  root_.Write("home/Documents/Lumavika/Lumavika.ini", "");
  EXPECT_EQ(std::string(GetDataDirectory()), root_ / "home/Documents/Lumavika");

  // Without HOME the home folder of the password file is looked in; the
  // product folder of a test machine's user holds no settings, so the
  // program's folder is used. A user without a home folder gets no data
  // folder, and the log goes beside the program.
  ResetConfigurationForTesting();
  env_.Set("HOME", nullptr);
  const passwd* user = ::getpwuid(::getuid());
  if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] != '\0') {
    ASSERT_FALSE(fs::exists(std::string(user->pw_dir) + "/Documents/Lumavika/Lumavika.ini"))
        << "settings in " << user->pw_dir;
    ASSERT_NE(GetDataDirectory(), nullptr);
    EXPECT_EQ(std::string(GetDataDirectory()), Program());
  } else {
    EXPECT_EQ(GetDataDirectory(), nullptr);
  }
  EXPECT_EQ(std::string(GetDefaultLogFilePath()), Program() + "/P.log");
}

TEST_F(ConfigFileTest, SetDataDirectory) {
  EXPECT_TRUE(SetDataDirectory(Astring(root_.Path().c_str())));
  EXPECT_EQ(std::string(GetDataDirectory()), root_.Path());
  // A refused folder does not leave the earlier choice in place: the data folder becomes the
  // program's, not the root accepted just before.
  EXPECT_FALSE(SetDataDirectory(Astring((root_ / "missing").c_str())));
  EXPECT_EQ(std::string(GetDataDirectory()), Program());
  EXPECT_FALSE(SetDataDirectory(Astring("")));  // one level only: the documents folder is missing
  // With Documents present, only the last level, Lumavika, remains to be created, and the same
  // call succeeds.
  fs::create_directories(root_ / "home/Documents");
  EXPECT_TRUE(SetDataDirectory(Astring("")));
  EXPECT_EQ(std::string(GetDataDirectory()), root_ / "home/Documents/Lumavika");
  EXPECT_TRUE(fs::is_directory(root_ / "home/Documents/Lumavika"));
}

TEST_F(ConfigFileTest, ConsoleSettingsAndChannelColumns) {
  WriteSettings("[Console]\nEnabled=true\nWidth=640\nModules=RouteSearch;Other;A3dEngine\n");
  const DebugConsoleSettings* console = DebugConsoleSettings::Instance();
  EXPECT_TRUE(console->enabled);
  EXPECT_EQ(console->width, 640);
  EXPECT_EQ(console->height, 70);
  EXPECT_EQ(Value("Console", "Height"), "70");
  EXPECT_EQ(g_routeSearch.column, 0);
  // A3dEngine is third in the list but gets column 1, because no channel is called Other and an
  // unmatched name uses up no column.
  EXPECT_EQ(g_engine.column, 1);

  Aini* ini = GetConfigIni();
  // With a single column only the first listed channel fits: A3dEngine moves from 1 to 0 and
  // RouteSearch drops from 0 to -1.
  ini->SetInt("Console", "NumberOfColumns", 1);
  ini->SetString("Console", "Modules", "A3dEngine;RouteSearch");
  // Reading into a separate object still updates the columns, since they live in the global
  // channels and not in the settings.
  DebugConsoleSettings settings;
  settings.Read(*ini);
  EXPECT_EQ(g_engine.column, 0);
  EXPECT_EQ(g_routeSearch.column, -1);
}

TEST_F(ConfigFileTest, ConsoleDefaultsAreWrittenBack) {
  const DebugConsoleSettings* console = DebugConsoleSettings::Instance();
  EXPECT_FALSE(console->enabled);
  EXPECT_EQ(console->columns, 3);
  // There is no settings file here, so these entries come from reading the console settings, which
  // stores each default it used in the configuration in memory.
  EXPECT_EQ(Value("Console", "Enabled"), "false");
  EXPECT_EQ(Value("Console", "Modules"), "Module1");
  EXPECT_EQ(Value("Console", "NumberOfRows"), "3");
}

} // namespace
