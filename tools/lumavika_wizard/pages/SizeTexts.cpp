#include "tools/lumavika_wizard/pages/SizeTexts.h"

#include <cstdio>

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

std::string Format(const char* format, const std::string& a, const std::string& b, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  std::string text = a;
  if (!b.empty()) text += b;
  return text + buffer;
}

} // namespace

std::string MegabytesText(uint64_t bytes) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2f MB", static_cast<double>(bytes) / kMegabyte);
  return buffer;
}

std::string SummaryText(const std::string& prefix, int64_t bytes) {
  const double megabytes = static_cast<double>(bytes) / kMegabyte;
  if (megabytes > 1024.0) return Format(" %.2f GB", prefix, std::string(), megabytes / 1024.0);
  return Format(" %.2f MB", prefix, std::string(), megabytes);
}

std::string TargetLabelText(const std::string& prefix, const std::string& name, uint64_t freeBytes) {
  const double megabytes = static_cast<double>(freeBytes) / kMegabyte;
  if (megabytes > 1024.0) return Format(" (%.2f GB)", prefix, " " + name, megabytes / 1024.0);
  return Format(" (%.2f MB)", prefix, " " + name, megabytes);
}
