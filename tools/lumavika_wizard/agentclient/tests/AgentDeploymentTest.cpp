/*
 * Checks the embedded agent and launcher in two stages: first that the resources equal the built
 * binaries, then that DeployAgent copies them to the emulated handheld. The expected bytes come
 * from files named by two environment variables. The deployment tests arrange the device folder
 * and its control settings, connect, deploy, and then inspect the files or the result.
 */
#include <filesystem>

#include "tools/lumavika_wizard/agentclient/ProgramResources.h"
#include "tools/lumavika_wizard/agentclient/tests/AgentFixture.h"

namespace {

using AgentDeploymentTest = AgentFixture;

// A missing resource gives an empty string, just as BuiltProgram does for an unset variable.
std::string ResourceBytes(int id) {
  const auto resource = FindProgramResource("EXE", id);
  if (!resource) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(resource->data), resource->size);
}

TEST(ProgramResourcesTest, ResourcesAreTheBuiltProgramsByteForByte) {
  const std::string agent = BuiltProgram("LMV_AGENT_BINARY");
  const std::string launcher = BuiltProgram("LMV_LAUNCHER_BINARY");
  // Without these checks an unset variable and a missing resource would compare as equal empty
  // strings, and the test would pass having compared nothing.
  ASSERT_FALSE(agent.empty());
  ASSERT_FALSE(launcher.empty());
  EXPECT_TRUE(ResourceBytes(kAgentResourceId) == agent);
  EXPECT_TRUE(ResourceBytes(kLauncherResourceId) == launcher);
  // A resource is found only when both type and id match: the first lookup has a wrong id, the
  // second a wrong type.
  EXPECT_FALSE(FindProgramResource("EXE", 156).has_value());
  EXPECT_FALSE(FindProgramResource("BIN", kAgentResourceId).has_value());
}

TEST_F(AgentDeploymentTest, WritesTheAgentByteIdenticalAndNoLauncherWithoutMarker) {
  ASSERT_TRUE(connector.Connect());
  EXPECT_TRUE(DeployAgent(connector));
  const std::string written = ReadBytes(OnDevice("lmv_agent.exe"));
  EXPECT_EQ(written.size(), BuiltProgram("LMV_AGENT_BINARY").size());
  EXPECT_TRUE(written == BuiltProgram("LMV_AGENT_BINARY"));
  EXPECT_FALSE(ExistsOnDevice("Windows/MorviNavi.exe"));
  // The folder itself must be absent too, so deployment may not create it while looking for the
  // marker.
  EXPECT_FALSE(ExistsOnDevice("Windows"));
}

TEST_F(AgentDeploymentTest, WritesTheLauncherWherePlayMp3Exists) {
  temp.Write("device/Windows/PlayMP3.exe", "player");
  ASSERT_TRUE(connector.Connect());
  EXPECT_TRUE(DeployAgent(connector));
  EXPECT_TRUE(ReadBytes(OnDevice("Windows/MorviNavi.exe")) == BuiltProgram("LMV_LAUNCHER_BINARY"));
  EXPECT_TRUE(ReadBytes(OnDevice("lmv_agent.exe")) == BuiltProgram("LMV_AGENT_BINARY"));
}

TEST_F(AgentDeploymentTest, OverwritesAnEarlierAgent) {
  // If the agent is shorter than these 10 MiB, a write that did not truncate the old file would
  // leave a tail of 'x' and fail the comparison.
  temp.Write("device/lmv_agent.exe", std::string(10 * 1024 * 1024, 'x'));
  ASSERT_TRUE(connector.Connect());
  EXPECT_TRUE(DeployAgent(connector));
  EXPECT_TRUE(ReadBytes(OnDevice("lmv_agent.exe")) == BuiltProgram("LMV_AGENT_BINARY"));
}

TEST_F(AgentDeploymentTest, FailsWithoutConnection) {
  EXPECT_FALSE(DeployAgent(connector));
  EXPECT_FALSE(ExistsOnDevice("lmv_agent.exe"));
}

TEST_F(AgentDeploymentTest, ShortWriteOnAFullStorageFails) {
  // The test depends on the agent being larger than this capacity; one that fitted would deploy
  // successfully.
  Control("Capacity=64K\n");
  ASSERT_TRUE(connector.Connect());
  EXPECT_FALSE(DeployAgent(connector));
}

TEST_F(AgentDeploymentTest, LauncherThatCannotBeWrittenFails) {
  // The marker is needed here: without it no launcher would be written, and the blocked path would
  // never be opened.
  temp.Write("device/Windows/PlayMP3.exe", "player");
  Control("FailOpen=\\Windows\\MorviNavi.exe\n");
  ASSERT_TRUE(connector.Connect());
  EXPECT_FALSE(DeployAgent(connector));
}

} // namespace
