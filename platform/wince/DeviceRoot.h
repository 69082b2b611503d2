// The handheld's file system: a folder on the host (the device root) below
// which every handheld path is mapped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::wince {

// LMV_DEVICE_ROOT, else the running program's folder; no trailing '/'.
std::string GetDeviceRoot();

// The host path of a handheld path below `root`. Both '\' and '/' separate;
// a leading separator or a relative path both start at the root; components
// are matched ignoring ASCII case when no exact match exists. A ".."
// component, or a path that reaches outside the root through a symbolic
// link, is refused (nullopt). The empty path and "\" name the root itself.
std::optional<std::string> MapHandheldPath(const std::string& root, std::u16string_view path);

// The same below GetDeviceRoot().
std::optional<std::string> MapHandheldPath(std::u16string_view path);

} // namespace platform::wince
