// An emulated handheld reached through the real librapi.so, with helpers to
// deploy the embedded agent, replace it by a script, and read files back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/agentclient/AgentClient.h"
#include "tools/lumavika_wizard/device/tests/DeviceFixture.h"

inline std::string ReadBytes(const std::string& path) { return lmv::testing::ReadWholeFile(path); }

inline std::string BuiltProgram(const char* variable) {
  const char* path = std::getenv(variable);
  return path != nullptr ? ReadBytes(path) : std::string();
}

class AgentFixture : public DeviceFixture {
protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    SetAgentWaitTimes(AgentWaitTimes{});
  }
  void TearDown() override {
    SetAgentWaitTimes(AgentWaitTimes{});
    DeviceFixture::TearDown();
  }

  // Connects the context's connector and deploys the embedded agent.
  void ConnectAndDeploy() {
    ASSERT_TRUE(context.connector.Connect());
    context.agentDeployed = DeployAgent(context.connector);
    ASSERT_TRUE(context.agentDeployed);
  }

  // Puts a shell script in the agent's place (the handheld starts any file).
  void ReplaceAgentByScript(const std::string& body) {
    std::ofstream(OnDevice("lmv_agent.exe"), std::ios::binary | std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
  }

  // Writes an answer file as the agent would: UTF-16LE without a terminator.
  void WriteOutput(const std::u16string& text) const {
    std::string bytes;
    for (const char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    std::ofstream(OnDevice("lmv_agent_output.dta"), std::ios::binary | std::ios::trunc) << bytes;
  }

  bool ExistsOnDevice(const std::string& relative) const { return std::filesystem::exists(OnDevice(relative)); }

  AgentContext context;
};
