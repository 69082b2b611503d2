/*
 * Runs the agent client against a handheld whose file system is a folder on the PC, reached
 * through OnDevice. Most tests deploy the agent, then either let it work or swap in a shell script
 * that hangs, ends early or starts late. Others put an answer file in place and call the parser
 * directly. Short wait times set before a run keep the timeout cases quick.
 */
#include <chrono>
#include <filesystem>

#include "tools/lumavika_wizard/agentclient/tests/AgentFixture.h"

namespace {

using AgentCommandTest = AgentFixture;

constexpr uint64_t kMiB = 1024 * 1024;

TEST_F(AgentCommandTest, QueryMountPointsParsesTwoCards) {
  std::filesystem::create_directories(OnDevice("SD Card"));
  std::filesystem::create_directories(OnDevice("Storage Card"));
  // One MiB of content on the 16 MiB card is what makes the expected free space 15 MiB below; the
  // other card stays empty and wholly free.
  temp.Write("device/SD Card/map.bin", std::string(kMiB, 'm'));
  Control("Cards=SD Card:16M, Storage Card:32M\n");
  ConnectAndDeploy();

  std::vector<MountPoint> points;
  ASSERT_EQ(QueryMountPoints(&context, points), kAgentAnswered);
  // The object store comes first, ahead of the two cards. The control text gives it no size, so
  // its total is only checked to be above zero.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].name, "\\");
  EXPECT_GT(points[0].total, 0u);
  EXPECT_EQ(points[1].name, "\\SD Card\\");
  EXPECT_EQ(points[1].total, 16 * kMiB);
  EXPECT_EQ(points[1].free, 15 * kMiB);
  EXPECT_EQ(points[2].name, "\\Storage Card\\");
  EXPECT_EQ(points[2].total, 32 * kMiB);
  EXPECT_EQ(points[2].free, 32 * kMiB);
  // The answer is removed once read.
  EXPECT_FALSE(ExistsOnDevice("lmv_agent_output.dta"));
  EXPECT_FALSE(ExistsOnDevice("lmv_agent_running.flg"));
}

TEST_F(AgentCommandTest, CommandResultComesThrough) {
  temp.Write("device/data.bin", "abc");
  ConnectAndDeploy();
  Astring result;
  EXPECT_EQ(RunAgentCommand(&context, result, "GetMD5FileChecksum", "\\data.bin"), kAgentAnswered);
  // The well-known MD5 digest of the three bytes "abc".
  EXPECT_EQ(result, "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(AgentCommandTest, AgentFailureGivesItsFailureCode) {
  ConnectAndDeploy();
  Astring result;
  EXPECT_EQ(RunAgentCommand(&context, result, "GetMD5FileChecksum", "\\missing.bin"), kAgentReportedFailure);
}

TEST_F(AgentCommandTest, NothingRunsWithoutDeployment) {
  // Connects without deploying, so agentDeployed stays false and is the sole reason for the
  // refusal. The "kept" entry shows that a failed query leaves the caller's list alone, and the
  // last check that no call deploys the agent by itself.
  ASSERT_TRUE(context.connector.Connect());
  std::vector<MountPoint> points(1);
  points[0].name = "kept";
  EXPECT_EQ(QueryMountPoints(&context, points), kAgentNotDeployed);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].name, "kept");
  Astring result;
  EXPECT_EQ(RunAgentCommand(&context, result, "GetMountPoints", ""), kAgentNotDeployed);
  EXPECT_FALSE(ExistsOnDevice("lmv_agent.exe"));
}

TEST_F(AgentCommandTest, HangingAgentTimesOut) {
  ConnectAndDeploy();
  // The script makes the busy flag but never removes it or writes an answer, so neither way of
  // finishing applies and only the limit ends the wait.
  ReplaceAgentByScript(": > \"$LMV_DEVICE_ROOT/lmv_agent_running.flg\"\nexec sleep 2");
  // Polling every 10 ms up to 200 ms means 20 sleeps for each run. The query below makes four such
  // runs, about 0.8 s in all.
  SetAgentWaitTimes(AgentWaitTimes{10, 200});
  EXPECT_EQ(StartAgentAndWait(&context, kAgentProgramPath, u"GetMountPoints "), kAgentWaitTimedOut);
  Astring result;
  EXPECT_EQ(RunAgentCommand(&context, result, "GetMountPoints", ""), kAgentNotFinished);
  std::vector<MountPoint> points;
  EXPECT_EQ(QueryMountPoints(&context, points), kAgentNotFinished);
  EXPECT_TRUE(points.empty());
}

TEST_F(AgentCommandTest, AnAgentThatCouldNotWriteItsAnswerFailsAtOnce) {
  ConnectAndDeploy();
  // A folder where the answer goes: the agent cannot write it, removes its
  // flag and ends.
  std::filesystem::create_directories(OnDevice("lmv_agent_output.dta"));
  // The limit is far above the time allowed below, so a wait that missed the vanished flag would
  // fail the test.
  SetAgentWaitTimes(AgentWaitTimes{10, 8000});
  const auto start = std::chrono::steady_clock::now();
  Astring result;
  EXPECT_EQ(RunAgentCommand(&context, result, "GetMountPoints", ""), kAgentReportedFailure);
  // This code also depends on DeviceFileExists not counting a folder as a file; otherwise the
  // check for an old answer would end the run with kAgentWaitNotStarted before the agent starts.
  EXPECT_EQ(StartAgentAndWait(&context, kAgentProgramPath, u"GetMountPoints "), kAgentWaitNoAnswer);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));  // not the 8 s limit
  EXPECT_FALSE(ExistsOnDevice("lmv_agent_running.flg"));
}

TEST_F(AgentCommandTest, AProgramThatCannotStartLeavesNoFlag) {
  ConnectAndDeploy();
  EXPECT_EQ(StartAgentAndWait(&context, u"\\nothing.exe", u"GetMountPoints "), kAgentWaitNotStarted);
  // The flag is placed before the program is started, so a failed start has to take it away again.
  EXPECT_FALSE(ExistsOnDevice("lmv_agent_running.flg"));
}

TEST_F(AgentCommandTest, MissingProgramIsNotStarted) {
  ConnectAndDeploy();
  EXPECT_EQ(StartAgentAndWait(&context, u"\\nothing.exe", u"GetMountPoints "), kAgentWaitNotStarted);
  AgentContext unconnected;
  // Set to show that StartAgentAndWait goes by the connection alone; it does not look at
  // agentDeployed.
  unconnected.agentDeployed = true;
  EXPECT_EQ(StartAgentAndWait(&unconnected, kAgentProgramPath, u"GetMountPoints "), kAgentWaitNotConnected);
}

TEST_F(AgentCommandTest, StaleAnswerIsNeverTakenForANewOne) {
  ConnectAndDeploy();
  // An agent that ends without answering leaves the old answer in place;
  // the client must not read it.
  WriteOutput(u"[GetMountPoints]\n\"\\Old\\\":1/2;");
  // The script leaves the busy flag that the client placed, so the run looks unfinished until the
  // limit passes. That is why the result is kAgentNotFinished and not kAgentReportedFailure.
  ReplaceAgentByScript("exit 0");
  SetAgentWaitTimes(AgentWaitTimes{10, 200});
  std::vector<MountPoint> points;
  EXPECT_EQ(QueryMountPoints(&context, points), kAgentNotFinished);
  EXPECT_TRUE(points.empty());
  EXPECT_FALSE(ExistsOnDevice("lmv_agent_output.dta"));
}

TEST_F(AgentCommandTest, StaleAnswerThatCannotBeRemovedStopsTheRun) {
  Control("FailDelete=\\lmv_agent_output.dta\n");
  ConnectAndDeploy();
  WriteOutput(u"[GetMountPoints]\n\"\\Old\\\":1/2;");
  // With the old answer still there and no flag yet, the first poll could take it as finished, so
  // the run stops before the program starts. RunAgentCommand turns this code into
  // kAgentNotFinished.
  EXPECT_EQ(StartAgentAndWait(&context, kAgentProgramPath, u"GetMountPoints "), kAgentWaitNotStarted);
  std::vector<MountPoint> points;
  EXPECT_EQ(QueryMountPoints(&context, points), kAgentNotFinished);
  EXPECT_TRUE(points.empty());
}

TEST_F(AgentCommandTest, SlowStartingAgentIsWaitedFor) {
  ConnectAndDeploy();
  Control("Cards=SD Card:16M\n");
  std::filesystem::create_directories(OnDevice("SD Card"));
  WriteOutput(u"[GetMountPoints]\n\"\\Old\\\":1/2;");
  // The busy flag appears only after a while: a probe at once finds neither
  // flag nor (new) answer.
  const std::string agent = std::getenv("LMV_AGENT_BINARY");
  // During the 0.3 s the flag placed by the client is the only sign of a run under way; without
  // it, the missing answer would look like an agent that gave up. The command line is handed on as
  // the first argument.
  ReplaceAgentByScript("sleep 0.3\nexec '" + agent + "' \"$1\"");
  SetAgentWaitTimes(AgentWaitTimes{10, 20000});
  std::vector<MountPoint> points;
  ASSERT_EQ(QueryMountPoints(&context, points), kAgentAnswered);
  // The object store and the card. The old answer would have given a single entry, "\Old\".
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].name, "\\SD Card\\");
}

// One answer text with the code and the two parts expected from it. A null result means that only
// the length of the result is checked.
struct AnswerCase {
  std::u16string answer;
  int code;
  const char* command;
  const char* result;
};

TEST_F(AgentCommandTest, AnswersAreParsed) {
  const AnswerCase cases[] = {
      {u"[GetMountPoints]\n\"\\\":1/2;", kAgentAnswered, "GetMountPoints", "\"\\\":1/2;"},
      {u"[GetMountPoints]\n", kAgentAnswered, "GetMountPoints", ""},
      // The form the agent writes on failure, and the result form.
      {u"[error occured]\nGetMountPoints", kAgentReportedFailure, "error occured", "GetMountPoints"},
      {u"[GetMountPoints]\nerror occured", kAgentReportedFailure, "GetMountPoints", "error occured"},
      {u"[GetMountPoints]\nerror occured twice", kAgentAnswered, "GetMountPoints", "error occured twice"},
      // Line feeds inside the result are dropped; a bracketed part goes to the command.
      {u"[A]\nx\ny[B]z", kAgentAnswered, "AB", "xyz"},
      // Text after a zero unit is cut.
      {std::u16string(u"[A]\nxy") + u'\0' + u"zz", kAgentAnswered, "A", "xy"},
      // Longer than one read block, with non-ASCII text.
      {u"[GetVersions]\n" + std::u16string(300, u'\u010d'), kAgentAnswered, "GetVersions",
       nullptr},
  };
  // A connection is enough here: parsing reads the file that the test wrote and needs no deployed
  // agent.
  ASSERT_TRUE(context.connector.Connect());
  for (const AnswerCase& c : cases) {
    WriteOutput(c.answer);
    Astring command;
    Astring result;
    EXPECT_EQ(ParseAgentOutput(&context, command, result), c.code) << command.c_str();
    EXPECT_EQ(command, c.command);
    if (c.result != nullptr) {
      EXPECT_EQ(result, c.result);
    } else {
      // The answer has 14 units up to the line feed and 300 after it. These 628 bytes take three
      // reads of at most 256, and no character may be lost where the blocks meet.
      EXPECT_EQ(result.Length(), 300);
    }
    // The answer file goes after a reported failure as well, which leaves the place free for the
    // next case.
    EXPECT_FALSE(ExistsOnDevice("lmv_agent_output.dta"));
  }
}

TEST_F(AgentCommandTest, MissingOrUnreachableAnswerIsUnreadable) {
  Astring command;
  Astring result;
  WriteOutput(u"[GetMountPoints]\n");
  // Not connected: nothing is read and the file stays.
  EXPECT_EQ(ParseAgentOutput(&context, command, result), kAgentAnswerUnreadable);
  EXPECT_TRUE(ExistsOnDevice("lmv_agent_output.dta"));
  ASSERT_TRUE(context.connector.Connect());
  // Connected now, so the missing file is what makes the answer unreadable, not the connection as
  // above.
  std::filesystem::remove(OnDevice("lmv_agent_output.dta"));
  EXPECT_EQ(ParseAgentOutput(&context, command, result), kAgentAnswerUnreadable);
  EXPECT_EQ(ReadAgentOutput(&context), kAgentNoOutput);
}

} // namespace
