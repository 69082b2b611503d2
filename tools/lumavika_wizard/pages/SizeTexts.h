// How the install page and its grid write byte counts: megabytes with two
// decimals, and gigabytes above 1024 megabytes where the text says so.
#pragma once

#include <cstdint>
#include <string>

// "%.2f MB" of bytes / 1024 / 1024: the size column of a package.
std::string MegabytesText(uint64_t bytes);

// "<prefix> %.2f MB", or "<prefix> %.2f GB" when the value is above 1024
// megabytes (exactly 1024 stays in megabytes). A negative value (bytes
// freed) is always written in megabytes.
std::string SummaryText(const std::string& prefix, int64_t bytes);

// "<prefix> <name> (%.2f MB)" or, above 1024 megabytes, "(%.2f GB)": the
// target label with the storage's free space.
std::string TargetLabelText(const std::string& prefix, const std::string& name, uint64_t freeBytes);
