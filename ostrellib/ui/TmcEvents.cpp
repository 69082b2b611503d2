/*
 * Answers lookups in constant tables: event code to text, event code to update class, and update
 * class to icon key. To get an icon for an event, a caller chains TmcUpdateClass and TmcIconKey.
 * The two tables keyed by code are searched by bisection, so their rows must stay in ascending
 * order of code, while the icon table is scanned from the front and may be in any order.
 */
#include "ostrellib/ui/TmcEvents.h"

#include <algorithm>
#include <iterator>

namespace ostrellib::ui {
namespace {

constexpr TmcEvent kEvents[] = {
    {1, "traffic problem"},
    {101, "stationary traffic"},
    {201, "accident"},
    {401, "closed"},
    {2047, "null message"},
};

// The update classes of the event codes known here, sorted by code; every
// other code of 0..2,047 has class 0.
struct UpdateClassRow {
  int32_t code;
  uint8_t updateClass;
};
constexpr int32_t kUpdateClassCodes = 2048;
constexpr UpdateClassRow kUpdateClasses[] = {
    {1, 41},   {2, 42},   {101, 43},  {201, 3},   {241, 5},  {401, 44},
    {701, 11}, {901, 12}, {1001, 14}, {2001, 0},  {2047, 31},
};

struct UpdateClassIcon {
  uint32_t updateClass;
  uint32_t iconKey;
};

// Group 8, index 2. Class 0 has no row in the icon table, so codes without an update class end up
// with this key.
constexpr uint32_t kDefaultIconKey = 0x80002;

constexpr UpdateClassIcon kUpdateClassIcons[] = {
    {1, 0x80000}, {3, 0x80001},  {5, 0x80003},  {6, 0x80003},  {7, 0x80003},  {8, 0x80003},  {9, 0x80003},
    {11, 0x80003}, {20, 0x80000}, {40, 0x10000}, {41, 0x20000}, {42, 0x40000}, {43, 0x80000}, {44, 0x80004},
};

}  // namespace

const TmcEvent* TmcEventTable() { return kEvents; }
uint32_t TmcEventCount() { return uint32_t(std::size(kEvents)); }

const char* TmcEventText(int32_t code) {
  const TmcEvent* end = kEvents + std::size(kEvents);
  const TmcEvent* found =
      std::lower_bound(kEvents, end, code, [](const TmcEvent& event, int32_t value) { return event.code < value; });
  // lower_bound gives the first row that is not below the code: 150 lands on the row of 201, and
  // only the equality test turns it away.
  return found != end && found->code == code ? found->text : "";
}

uint32_t TmcUpdateClass(int32_t code) {
  if (code < 0 || code >= kUpdateClassCodes) return 0;
  const UpdateClassRow* end = kUpdateClasses + std::size(kUpdateClasses);
  const UpdateClassRow* found = std::lower_bound(
      kUpdateClasses, end, code, [](const UpdateClassRow& row, int32_t value) { return row.code < value; });
  return found != end && found->code == code ? found->updateClass : 0;
}

uint32_t TmcIconKey(uint32_t updateClass) {
  for (const UpdateClassIcon& row : kUpdateClassIcons) {
    if (row.updateClass == updateClass) return row.iconKey;
  }
  return kDefaultIconKey;
}

}  // namespace ostrellib::ui
