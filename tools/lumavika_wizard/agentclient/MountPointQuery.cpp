// The handheld's storages, as the agent's "GetMountPoints" reports them.
#include <cstdint>
#include <limits>
#include <string>

#include "tools/lumavika_wizard/agentclient/AgentClient.h"

namespace {

// Counts the first try too. Tries that all time out add up: with the default limit of 300000 ms,
// four of them block the calling thread for about 20 minutes.
constexpr int kMountPointTries = 4;

// A decimal number as the run-time library reads one: leading blanks and a
// sign accepted, reading stops at the first non-digit, no digits give 0.
// Values beyond the signed 64-bit range are held at its ends.
int64_t ReadDecimal(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  uint64_t value = 0;
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
    if (value > kMax) {
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
  }
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

} // namespace

// Walks the text once, with the flags telling which part the current character belongs to. The
// entry "\SD Card\":15728640/16777216; gives the name \SD Card\, then 15728640 as free and
// 16777216 as total. An empty text gives an empty list.
std::vector<MountPoint> ParseMountPoints(const Astring& text) {
  std::vector<MountPoint> mountPoints;
  Astring copy = text;
  const char16_t* wide = copy.WStr();
  const std::u16string units = wide != nullptr ? wide : u"";
  bool inQuotes = false;
  bool afterColon = false;
  bool afterSlash = false;
  std::u16string name;
  std::u16string freeText;
  std::u16string totalText;
  for (const char16_t c : units) {
    // Tested before the separators, so that a ':', '/' or ';' inside a quoted name stays part of
    // the name. The quotes themselves are dropped.
    if (c == u'"') {
      inQuotes = !inQuotes;
    } else if (inQuotes) {
      name.push_back(c);
    } else if (c == u':') {
      afterColon = true;
    } else if (afterColon) {
      if (c == u'/') {
        afterColon = false;
        afterSlash = true;
      } else {
        freeText.push_back(c);
      }
    } else if (afterSlash) {
      // Only the ';' stores an entry, so one cut off before it is left out. The three texts are
      // emptied here because the next entry appends to them.
      if (c == u';') {
        MountPoint point;
        point.name = Astring(name.c_str());
        point.free = static_cast<uint64_t>(ReadDecimal(freeText));
        point.total = static_cast<uint64_t>(ReadDecimal(totalText));
        mountPoints.push_back(point);
        afterSlash = false;
        name.clear();
        freeText.clear();
        totalText.clear();
      } else {
        totalText.push_back(c);
      }
    }
  }
  return mountPoints;
}

int QueryMountPoints(AgentContext* context, std::vector<MountPoint>& mountPoints) {
  Astring result;
  int code = kAgentNotDeployed;
  for (int attempt = 0; attempt < kMountPointTries; ++attempt) {
    // Any code other than kAgentAnswered leads to another try, and the code of the last try is the
    // one returned. Without a deployed agent each try returns before it touches the handheld.
    code = RunAgentCommand(context, result, "GetMountPoints", "");
    if (code == kAgentAnswered) {
      break;
    }
  }
  if (code != kAgentAnswered) {
    return code;
  }
  // Replaces the whole list, so an answer without entries empties it.
  mountPoints = ParseMountPoints(result);
  return kAgentAnswered;
}
