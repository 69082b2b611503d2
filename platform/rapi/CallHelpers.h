// What the entry points share: mapping their path arguments, the error of a
// missing path, attributes from file modes, the injected faults.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rapi/DevicePath.h"
#include "platform/rapi/RapiTypes.h"
#include "platform/rapi/Session.h"

namespace platform::rapi {

// Sets the device error and gives the failure value of the call.
RapiBool Fail(uint32_t code);
RapiHandle FailHandle(uint32_t code);

// Maps a path argument; on failure sets the device error and returns false.
bool MapArgument(const Device& device, const RapiChar* path, bool wildcardsInLast, MappedPath& out);

// The error for a path that does not exist: file not found when its folder
// exists, path not found otherwise.
uint32_t MissingError(const MappedPath& path);

// The read-only attribute is the owner's write bit.
bool IsReadOnly(const struct stat& st);
uint32_t AttributesOf(const struct stat& st);

// Whether one of the injected-fault paths names this path.
bool NamedIn(const std::vector<std::string>& faultPaths, const MappedPath& path);

} // namespace platform::rapi
