// How the wizard writes byte counts wherever the user reads them: megabytes
// with two decimals, and gigabytes above 1024 megabytes where the text says
// so. The decimal separator is the one of the wizard's language, passed in,
// so that the step dialogs, the grid and the page all read alike.
#pragma once

#include <cstdint>
#include <string>

// "%.2f MB" of bytes / 1024 / 1024: the size column of a package, the
// storages of the target choice.
std::string MegabytesText(uint64_t bytes, char decimalSeparator);

// "<prefix> %.2f MB", or "<prefix> %.2f GB" when the value is above 1024
// megabytes (exactly 1024 stays in megabytes). A negative value (bytes
// freed) is always written in megabytes.
std::string SummaryText(const std::string& prefix, int64_t bytes, char decimalSeparator);

// "<prefix> <name> (%.2f MB)" or, above 1024 megabytes, "(%.2f GB)": the
// target label with the storage's free space.
std::string TargetLabelText(const std::string& prefix, const std::string& name, uint64_t freeBytes,
                            char decimalSeparator);
