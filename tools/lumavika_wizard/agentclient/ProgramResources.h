// The programs the wizard carries inside itself as resources of type "EXE":
// the handheld agent (id 155) and the launcher (id 159), each the built
// program byte for byte.
#pragma once

#include <cstddef>
#include <optional>

inline constexpr int kAgentResourceId = 155;
inline constexpr int kLauncherResourceId = 159;

struct ProgramResource {
  const unsigned char* data = nullptr;
  size_t size = 0;
};

// The resource of that type and numeric id; nothing when there is none.
std::optional<ProgramResource> FindProgramResource(const char* type, int id);
