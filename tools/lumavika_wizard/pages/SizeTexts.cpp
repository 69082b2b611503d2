#include "tools/lumavika_wizard/pages/SizeTexts.h"

#include <charconv>

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

// Two decimals with the given separator. std::to_chars reads no locale: the
// C library's printf would take the separator from the process's locale,
// which the toolkit sets from the environment, not from the wizard's
// language.
std::string Decimal(double value, char separator) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string text = error == std::errc() ? std::string(buffer, end) : std::string("?");
  for (char& c : text) {
    if (c == '.') c = separator;
  }
  return text;
}

// Megabytes, or gigabytes above 1024 megabytes.
std::string ScaledText(double megabytes, char separator) {
  if (megabytes > 1024.0) return Decimal(megabytes / 1024.0, separator) + " GB";
  return Decimal(megabytes, separator) + " MB";
}

} // namespace

std::string MegabytesText(uint64_t bytes, char decimalSeparator) {
  return Decimal(static_cast<double>(bytes) / kMegabyte, decimalSeparator) + " MB";
}

std::string SummaryText(const std::string& prefix, int64_t bytes, char decimalSeparator) {
  return prefix + " " + ScaledText(static_cast<double>(bytes) / kMegabyte, decimalSeparator);
}

std::string TargetLabelText(const std::string& prefix, const std::string& name, uint64_t freeBytes,
                            char decimalSeparator) {
  return prefix + " " + name + " (" + ScaledText(static_cast<double>(freeBytes) / kMegabyte, decimalSeparator) +
         ")";
}
