// Runs the built agent against a temporary device root and checks its files
// byte for byte.
#include "agent/tests/FpakFixture.h"
#include "platform/wince/FixedFileVersion.h"
#include "platform/wince/TextConversion.h"
#include "platform/wince/tests/ProcessRunner.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace {

using lmv::testing::ReadWholeFile;
using lmv::testing::TempFolder;
using platform::wince::testing::RunProcess;

// Gives the bytes the agent is expected to write: each UTF-16 unit with its low byte first and no
// mark in front. The input is read as UTF-8, so the three bytes EF BE 80 become the unit FF80 and
// then the bytes 80 FF.
std::string Utf16Le(const std::string& ascii) {
  const std::u16string wide = platform::wince::Utf8ToUtf16(ascii);
  std::string bytes;
  for (const char16_t unit : wide) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Reverses Utf16Le for parsing and for failure messages. The casts to uint8_t keep a byte such as
// 0x80 from being extended with its sign and spoiling the other half of the unit. An odd last byte
// is dropped.
std::string FromUtf16Le(const std::string& bytes) {
  std::u16string wide;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return platform::wince::Utf16ToUtf8(wide);
}

// One entry of the GetMountPoints answer, with the name exactly as it stands between the quotes,
// including a closing backslash if there is one.
struct MountPoint {
  std::string name;
  uint64_t freeBytes;
  uint64_t totalBytes;
};

// Parses "[GetMountPoints]\n" and the entries '"name":free/total;'; false
// when the text has another form.
bool ParseMountPoints(const std::string& text, std::vector<MountPoint>& points) {
  const std::string head = "[GetMountPoints]\n";
  if (text.rfind(head, 0) != 0) return false;
  size_t at = head.size();
  while (at < text.size()) {
    if (text[at] != '"') return false;
    // Each search starts where the one before it ended. A search that starts at npos yields npos
    // again, so one check after all three covers a missing mark anywhere.
    const size_t close = text.find("\":", at + 1);
    const size_t slash = text.find('/', close);
    const size_t semicolon = text.find(';', slash);
    if (close == std::string::npos || slash == std::string::npos || semicolon == std::string::npos) return false;
    const std::string freeText = text.substr(close + 2, slash - close - 2);
    const std::string totalText = text.substr(slash + 1, semicolon - slash - 1);
    // Checked before the conversion because std::stoull throws on an empty text and would accept a
    // leading blank or sign.
    if (freeText.empty() || totalText.empty() ||
        freeText.find_first_not_of("0123456789") != std::string::npos ||
        totalText.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    // For the entry "\":5/9; this stores the name \, 5 free bytes and 9 in total; the next entry
    // begins right after the semicolon.
    points.push_back({text.substr(at + 1, close - at - 1), std::stoull(freeText), std::stoull(totalText)});
    at = semicolon + 1;
  }
  return true;
}

// Keeps the order of the answer, which the mount point tests compare too.
std::vector<std::string> Names(const std::vector<MountPoint>& points) {
  std::vector<std::string> names;
  for (const MountPoint& p : points) names.push_back(p.name);
  return names;
}

// Gives each test its own device root. RunAgent starts the agent once and collects what it left
// there; ExpectAnswer compares that with the expected exit code and text. Files written to the
// root stay for later runs in the same test, except for the output file.
class AgentProcess : public ::testing::Test {
 protected:
  // State of the device root once the agent has ended. The output stays empty when there is no
  // output file, so outputExists is needed to tell a missing file from an empty one.
  struct Answer {
    int exitCode;
    std::string output;  // raw bytes of the output file
    bool outputExists;
    bool flagExists;
  };

  // A memory limit (KiB of address space, 0 for none) is set through the
  // shell, as a handheld with little memory would have it.
  Answer RunAgent(const std::string& commandLine, bool passLine = true, uint64_t memoryLimitKiB = 0) {
    // LMV_AGENT_BINARY must hold the path of the built agent.
    const char* binary = std::getenv("LMV_AGENT_BINARY");
    EXPECT_NE(binary, nullptr);
    // The whole command line travels as one argument, and the agent splits it itself. Without
    // passLine there is no argument at all, which is not the same as an empty one.
    std::vector<std::string> arguments =
        passLine ? std::vector<std::string>{commandLine} : std::vector<std::string>{};
    std::string program = binary;
    if (memoryLimitKiB != 0) {
      // The shell takes the binary as $0 and the command line as "$@", so blanks and quotes in the
      // line reach the agent unchanged. exec replaces the shell with the agent, so the limit
      // applies to it and the exit code is its own.
      arguments.insert(arguments.begin(),
                       {"-c", "ulimit -v " + std::to_string(memoryLimitKiB) + " && exec \"$0\" \"$@\"", binary});
      program = "/bin/sh";
    }
    const auto result = RunProcess(program, arguments, {"LMV_DEVICE_ROOT=" + root_.Path()});
    EXPECT_TRUE(result.started);
    Answer answer{result.exitCode, {}, false, false};
    const std::string output = root_.Path() + "/lmv_agent_output.dta";
    // Asks for a regular file because a test may put a folder in this place.
    answer.outputExists = std::filesystem::is_regular_file(output);
    if (answer.outputExists) answer.output = ReadWholeFile(output);
    answer.flagExists = std::filesystem::exists(root_.Path() + "/lmv_agent_running.flg");
    // Removed so that a following run in the same test cannot be judged by this run's output.
    if (answer.outputExists) std::filesystem::remove(output);
    return answer;
  }

  // Compares raw bytes, so a wrong byte order or extra bytes at the end also fail; the decoded
  // text only serves the message.
  void ExpectAnswer(const std::string& commandLine, int exitCode, const std::string& text) {
    const Answer answer = RunAgent(commandLine);
    EXPECT_EQ(answer.exitCode, exitCode) << commandLine;
    EXPECT_EQ(answer.output, Utf16Le(text)) << commandLine << " gave " << FromUtf16Le(answer.output);
    EXPECT_FALSE(answer.flagExists) << commandLine;
  }

  TempFolder root_;
};

TEST_F(AgentProcess, AnswersEveryCommandByteForByte) {
  const auto record = platform::wince::MakeFixedFileVersion(2, 5, 0, 17);
  // The 300 filler bytes put the record away from the start of the file, so it has to be searched
  // for.
  std::string program(300, 'p');
  program.append(reinterpret_cast<const char*>(&record), sizeof record);
  root_.Write("Windows/Program.exe", program);
  root_.Write("plain.txt", "no version in here");
  // The eight version bytes follow 48 others, so short.lmd with its 50 bytes ends inside them. The
  // trailing "rest" must not show up in the answer.
  std::string db(48, 'h');
  // The literal is split because a hex escape takes in all hex digits after it, and the 0001 would
  // become part of \xff.
  db += "DB\x80\xff" "0001";
  db += "rest";
  root_.Write("Storage Card/Maps/world.LMD", db);
  root_.Write("short.lmd", std::string(50, 'x'));
  using namespace agent::testing;
  root_.Write("Storage Card/Maps/europe.fpak", FpakArchiveBytes(FpakFile("version", "20240131")));
  // Seven characters instead of eight: this version is refused, as the cases below expect.
  root_.Write("seven.fpak", FpakArchiveBytes(FpakFile("version", "2024013")));
  root_.Write("abc.txt", "abc");

  // Command names are matched with their case, while paths are found in any case and echoed as
  // they were typed. An unknown command still ends with exit code 0. GetVersions leaves out files
  // without a version and fails only when none is left. Bytes from 0x80 up in a database version
  // come out sign-extended, so 80 FF is expected as U+FF80 and U+FFFF.
  struct Case {
    std::string line;
    int exitCode;
    std::string text;
  } cases[] = {
      {"", 0, "[not implemented]\n"},
      {"getmountpoints", 0, "[not implemented]\ngetmountpoints"},
      {"Bogus a b", 0, "[not implemented]\nBogus"},
      {"GetAgentVersion", 0, "[GetAgentVersion]\n1.1.0.0"},
      {"GetAgentVersion ", 0, "[GetAgentVersion]\n1.1.0.0"},
      {"GetFileVersion \\Windows\\Program.exe", 0, "[GetFileVersion]\n2.5.0.17"},
      {"GetFileVersion \"\\windows\\PROGRAM.exe\"", 0, "[GetFileVersion]\n2.5.0.17"},
      {"GetFileVersion \\lmv_agent.exe", 1, "[error occured]\nGetFileVersion"},
      {"GetFileVersion \\missing.exe", 1, "[error occured]\nGetFileVersion"},
      {"GetFileVersion \\plain.txt", 1, "[error occured]\nGetFileVersion"},
      {"GetFileVersion", 1, "[error occured]\nGetFileVersion"},
      {"GetMD5FileChecksum \\abc.txt", 0, "[GetMD5FileChecksum]\n900150983cd24fb0d6963f7d28e17f72"},
      {"GetMD5FileChecksum \\missing", 1, "[error occured]\nGetMD5FileChecksum"},
      {"GetDbVersion \"\\Storage Card\\Maps\\world.LMD\"", 0, "[GetDbVersion]\nDB\xEF\xBE\x80\xEF\xBF\xBF" "0001"},
      {"GetDbVersion \\short.lmd", 1, "[error occured]\nGetDbVersion"},
      {"GetFpakVersion \"\\Storage Card\\Maps\\europe.fpak\"", 0, "[GetFpakVersion]\n20240131"},
      {"GetFpakVersion \\seven.fpak", 1, "[error occured]\nGetFpakVersion"},
      {"GetFpakVersion \\abc.txt", 1, "[error occured]\nGetFpakVersion"},
      {"GetVersions \"\\Storage Card\\Maps\\EUROPE.FPAK\" \\missing.exe \\Windows\\Program.exe \"\\Storage Card\\Maps\\world.LMD\"", 0,
       "[GetVersions]\n\"\\Storage Card\\Maps\\EUROPE.FPAK\":20240131;\"\\Windows\\Program.exe\":2.5.0.17;"
       "\"\\Storage Card\\Maps\\world.LMD\":DB\xEF\xBE\x80\xEF\xBF\xBF" "0001;"},
      {"GetVersions \\missing.exe \\plain.txt", 1, "[error occured]\nGetVersions"},
      {"GetVersions", 1, "[error occured]\nGetVersions"},
      // Paths stay below the device root.
      {"GetMD5FileChecksum \\..\\outside.txt", 1, "[error occured]\nGetMD5FileChecksum"},
      {"GetFileVersion ../../bin/ls", 1, "[error occured]\nGetFileVersion"},
      {"GetMD5FileChecksum /etc/passwd", 1, "[error occured]\nGetMD5FileChecksum"},
  };
  for (const Case& c : cases) ExpectAnswer(c.line, c.exitCode, c.text);
}

// g++ says so with a macro, clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LMV_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef LMV_HAS_ADDRESS_SANITIZER
// Reached when the check above did not find the sanitizer. g++ is recognised by
// __SANITIZE_ADDRESS__ where the limit is chosen.
#define LMV_HAS_ADDRESS_SANITIZER 0
#endif

TEST_F(AgentProcess, AHugeVersionEntryIsRefusedWithoutReadingIt) {
  // A "version" entry that declares 3 GiB of data, all there (a sparse file).
  using namespace agent::testing;
  // 3221225472 fits into the archive's u32 size, so the cast below loses nothing. The shift needs
  // the 64-bit operand because the result is too large for an int.
  constexpr uint64_t kDeclared = uint64_t{3} << 30;
  // Type byte, length byte, seven letters and four size bytes: 13 bytes in front of the data.
  const std::string head = "\x01" + FpakName("version") + FpakSize(static_cast<uint32_t>(kDeclared));
  const std::string path = root_.Write("huge.fpak", head);
  std::filesystem::resize_file(path, head.size() + kDeclared + 1);  // the last zero ends the archive
#if defined(__SANITIZE_ADDRESS__) || LMV_HAS_ADDRESS_SANITIZER
  const uint64_t limitKiB = 0;  // the sanitizer needs its own address space
#else
  const uint64_t limitKiB = 1 << 20;  // 1 GiB: far less than the entry
#endif
  struct Case {
    std::string line;
    std::string text;
  } cases[] = {
      {"GetFpakVersion \\huge.fpak", "[error occured]\nGetFpakVersion"},
      {"GetVersions \\huge.fpak", "[error occured]\nGetVersions"},
  };
  // Exit code 1 together with a complete answer shows that the agent refused the entry itself; a
  // process ended by a failed allocation would not leave this text and remove the flag.
  for (const Case& c : cases) {
    const Answer answer = RunAgent(c.line, true, limitKiB);
    EXPECT_EQ(answer.exitCode, 1) << c.line;
    EXPECT_EQ(answer.output, Utf16Le(c.text)) << c.line << " gave " << FromUtf16Le(answer.output);
    EXPECT_FALSE(answer.flagExists) << c.line;
  }
}

TEST_F(AgentProcess, ReadsTheVersionOfItsOwnCopyOnTheHandheld) {
  // The copy gives the agent's own file a path below the device root; without it the same command
  // is an error.
  std::filesystem::copy_file(std::getenv("LMV_AGENT_BINARY"), root_.Path() + "/lmv_agent.exe");
  ExpectAnswer("GetFileVersion \\lmv_agent.exe", 0, "[GetFileVersion]\n1.1.0.0");
  // The name is found despite its case, and the answer repeats it as given.
  ExpectAnswer("GetVersions \\LMV_AGENT.EXE", 0, "[GetVersions]\n\"\\LMV_AGENT.EXE\":1.1.0.0;");
}

TEST_F(AgentProcess, NoCommandLineAtAllIsTheEmptyCommand) {
  const Answer answer = RunAgent("", false);
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_EQ(answer.output, Utf16Le("[not implemented]\n"));
  EXPECT_FALSE(answer.flagExists);
}

TEST_F(AgentProcess, OutsideFilesAreNotRead) {
  TempFolder outside;
  outside.Write("secret.txt", "abc");
  // The path stays below the root as text, but the link leads out of it, so checking the text for
  // ".." would not be enough to refuse it.
  std::filesystem::create_directory_symlink(outside.Path(), root_.Path() + "/link");
  ExpectAnswer("GetMD5FileChecksum \\link\\secret.txt", 1, "[error occured]\nGetMD5FileChecksum");
  // The second attempt climbs out with ".." steps. It names a file that exists, so the error
  // cannot come from a wrong path.
  const std::string relative = std::filesystem::relative(outside.Path() + "/secret.txt", root_.Path()).string();
  ExpectAnswer("GetMD5FileChecksum " + relative, 1, "[error occured]\nGetMD5FileChecksum");
}

TEST_F(AgentProcess, MountPointsWithTwoCards) {
  // Each card is given as name and capacity. Missing has no folder in the root and must not appear
  // in the answer.
  root_.Write(".emulator.ini", "[Emulator]\nAttached=1\nCards=Storage Card:2000000000;SD Card:1000;Missing:5\n");
  // These sizes are taken off the capacities: 2000000000 - 12345 = 1999987655 and 1000 - 100 =
  // 900.
  root_.Write("Storage Card/Maps/a.bin", std::string(12345, 'a'));
  root_.Write("SD Card/b.bin", std::string(100, 'b'));
  const Answer answer = RunAgent("GetMountPoints ");
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_FALSE(answer.flagExists);
  // The object store has the emulated handheld's own 64 MB, less what the
  // root holds besides the cards.
  std::vector<MountPoint> points;
  ASSERT_TRUE(ParseMountPoints(FromUtf16Le(answer.output), points)) << FromUtf16Le(answer.output);
  // The root comes first, then the cards in the order of the list, each with a closing backslash.
  ASSERT_EQ(Names(points), (std::vector<std::string>{"\\", "\\Storage Card\\", "\\SD Card\\"}));
  EXPECT_EQ(points[0].totalBytes, 64u << 20);
  EXPECT_LE(points[0].freeBytes, points[0].totalBytes);
  // The free space of the root is taken from the answer, since it depends on what the root holds;
  // everything else, down to the last semicolon, is fixed here.
  const std::string expected = "[GetMountPoints]\n\"\\\":" + std::to_string(points[0].freeBytes) + "/" +
                               std::to_string(points[0].totalBytes) +
                               ";\"\\Storage Card\\\":1999987655/2000000000;\"\\SD Card\\\":900/1000;";
  EXPECT_EQ(answer.output, Utf16Le(expected));
}

TEST_F(AgentProcess, MountPointsWithoutACardList) {
  // Starts the agent anew on each call, so changes made to the root between calls take effect.
  const auto names = [&]() {
    const Answer answer = RunAgent("GetMountPoints");
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_FALSE(answer.flagExists);
    std::vector<MountPoint> points;
    EXPECT_TRUE(ParseMountPoints(FromUtf16Le(answer.output), points)) << FromUtf16Le(answer.output);
    return Names(points);
  };
  using NameList = std::vector<std::string>;
  // With neither a card list nor a card folder, only the root is reported.
  EXPECT_EQ(names(), (NameList{"\\"}));
  root_.Write(".emulator.ini", "[Emulator]\nCards=\n");  // the enumeration finds no card
  // The folder has one of the fixed names, but an enumeration that finds nothing does not fall
  // back to them.
  root_.MakeFolder("sdmmc");
  EXPECT_EQ(names(), (NameList{"\\"}));
  root_.Write(".emulator.ini", "[Emulator]\nAttached=1\n");  // no enumeration: the fixed names
  // Fixed names are reported without the closing backslash that enumerated cards have.
  EXPECT_EQ(names(), (NameList{"\\", "\\sdmmc"}));
  root_.MakeFolder("Storage Card");
  // sdmmc stays first although its folder was made earlier and sorts later: the order is that of
  // the answer, not of the alphabet.
  EXPECT_EQ(names(), (NameList{"\\", "\\sdmmc", "\\Storage Card"}));
  // The list counts without a section line and without a capacity. sdmmc is still there but drops
  // out, because the enumeration replaces the fixed names.
  root_.Write(".emulator.ini", "Cards=Storage Card\n");  // the same card, enumerated
  EXPECT_EQ(names(), (NameList{"\\", "\\Storage Card\\"}));
}

TEST_F(AgentProcess, UnwritableOutputStillRemovesTheFlag) {
  // A folder in the output file's place: it cannot be opened for writing.
  root_.MakeFolder("lmv_agent_output.dta");
  // The answer cannot be stored, so the exit code is the only sign of failure, even though the
  // command itself would succeed.
  const Answer answer = RunAgent("GetAgentVersion");
  EXPECT_EQ(answer.exitCode, 1);
  EXPECT_FALSE(answer.outputExists);
  EXPECT_FALSE(answer.flagExists);
}

TEST_F(AgentProcess, ReplacesAnOldOutputAndAnOldFlag) {
  // The new answer takes 50 bytes, so any of the 1000 old ones left behind would fail the
  // comparison.
  root_.Write("lmv_agent_output.dta", std::string(1000, 'z'));
  root_.Write("lmv_agent_running.flg", "old");
  ExpectAnswer("GetAgentVersion", 0, "[GetAgentVersion]\n1.1.0.0");
}

} // namespace
