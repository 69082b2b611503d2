// The category's reading queries: single favourites, counts by name, areas
// and icon names. The detail and area statements run for every mark and
// every visible area, so they are prepared once and kept.
#include <string>

#include "ostrellib/favorites/FavCat.h"

namespace ostrellib::favorites {
namespace {

// The search form of "%" + pattern + "%", as the LIKE parameter of a name search.
std::string SearchPattern(const Astring& pattern) {
  Astring like = "%";
  like.Append(pattern);
  like.Append("%");
  // Runs after the percent signs are added, so the whole parameter is converted to the form
  // compared with the sname column.
  like.ToSearchForm();
  return like.c_str();
}

// A rectangle bound in point units as the columns store it (a quarter).
int32_t ColumnUnits(int32_t value) {
  // Drops the two lowest bits, which the readers' multiplication by 4 cannot bring back: 4503 is
  // queried as 1125, which reads back as 4500.
  return value >> 2;
}

} // namespace

bool FavCat::GetFavorite(int32_t id, FavRecord& out) {
  if (!detailQuery_) {
    auto query = std::make_unique<sqlite::Command>(connection_);
    if (!query->Create("select name, lat, lon, comments, address,\nphone, mail, web from fav where id = ?")) {
      return false;
    }
    // Kept only after Create succeeded, so a failed preparation is tried again at the next call,
    // unlike in AreaQuery.
    detailQuery_ = std::move(query);
  }
  sqlite::Command& query = *detailQuery_;
  if (!query.Bind(id, 1) || !query.GetRow()) {
    // The statement outlives this call, so the failing path resets it too; SQLite refuses new
    // bindings on a statement that is still stepping.
    query.Reset();
    return false;
  }
  out.id = id;
  out.name = query.GetText(0);
  out.position.lat = static_cast<uint32_t>(query.GetInt(1)) * 4u;
  // Multiplied as unsigned because signed overflow is undefined; negative values survive the round
  // trip: -1 becomes 0xFFFFFFFC, which is -4.
  out.position.lon = static_cast<int32_t>(static_cast<uint32_t>(query.GetInt(2)) * 4u);
  out.reserved = 0;
  out.comments = query.GetText(3);
  out.address = query.GetText(4);
  out.phone = query.GetText(5);
  out.mail = query.GetText(6);
  out.web = query.GetText(7);
  out.category = this;
  // Comes after the texts are assigned, since SQLite's column pointers end with the reset.
  query.Reset();
  return true;
}

bool FavCat::GetFirstFavorite(FavRecord& out) {
  int32_t first = 0;
  {
    // MIN yields one row even for an empty table, holding NULL, which SQLite reads as integer 0.
    // The block ends this statement before the detail query runs.
    sqlite::Command lowest(connection_);
    if (!lowest.Create("select MIN(id) from fav") || !lowest.GetRow()) return false;
    first = lowest.GetInt(0);
  }
  return GetFavorite(first, out);
}

int32_t FavCat::CountByName(const Astring& pattern) {
  sqlite::Command count(connection_);
  if (!count.Create("select count(*) from fav\nwhere sname like ?")) return 0;
  if (!count.Bind(SearchPattern(pattern), 1) || !count.GetRow()) return 0;
  return count.GetInt(0);
}

sqlite::Command* FavCat::AreaQuery(bool withPattern) {
  std::unique_ptr<sqlite::Command>& slot = withPattern ? areaNameQuery_ : areaQuery_;
  bool& failed = withPattern ? areaNameQueryFailed_ : areaQueryFailed_;
  if (failed) return nullptr;
  if (!slot) {
    slot = std::make_unique<sqlite::Command>(connection_);
    const char* sql = withPattern ? "SELECT id, lat, lon FROM fav WHERE lat>=? and lat<=? and\n"
                                    "lon>=? and lon<=? and (sname LIKE ?) ORDER BY name\nLIMIT 0, ?"
                                  : "select id, lat, lon from fav where lat>=? and lat<=? and\n"
                                    " lon>=? and lon<=? limit 0, ?";
    if (!slot->Create(sql)) {
      // Remembers the failure for this form of the query only, so later calls return null at once
      // without preparing it again.
      failed = true;
      return nullptr;
    }
  }
  return slot.get();
}

int32_t FavCat::QueryArea(const GeoRect& rect, std::vector<FavRef>& out, const Astring& pattern) {
  const bool withPattern = !pattern.IsEmpty();
  sqlite::Command* query = AreaQuery(withPattern);
  if (query == nullptr) return 0;
  // The shift moves the two flag bits of lat down and may copy the sign above them; the mask
  // clears all four top bits: 0xC0000008 becomes 0xF0000002, then 2. Longitudes are signed and
  // stay unmasked.
  const int32_t lat0 = ColumnUnits(static_cast<int32_t>(rect.lat0)) & 0x0FFFFFFF;
  const int32_t lat1 = ColumnUnits(static_cast<int32_t>(rect.lat1)) & 0x0FFFFFFF;
  bool bound = query->Bind(lat0, 1) && query->Bind(lat1, 2) && query->Bind(ColumnUnits(rect.lon0), 3) &&
               query->Bind(ColumnUnits(rect.lon1), 4);
  int limitIndex = 5;
  if (withPattern) {
    bound = bound && query->Bind(SearchPattern(pattern), 5);
    limitIndex = 6;
  }
  // SQLite takes a negative limit as no limit, so every matching row is returned. The index is 6
  // with a pattern, which itself takes 5.
  bound = bound && query->Bind(-1, limitIndex);
  if (!bound) {
    query->Reset();
    return 0;
  }
  int32_t appended = 0;
  while (query->GetRow()) {
    FavRef ref;
    ref.id = query->GetInt(0);
    ref.category = this;
    ref.position.lon = static_cast<int32_t>(static_cast<uint32_t>(query->GetInt(2)) * 4u);
    ref.position.lat = static_cast<uint32_t>(query->GetInt(1)) * 4u;
    ref.reserved = 0;
    // Rows are added behind what out already holds, so one list can gather several categories.
    out.push_back(ref);
    ++appended;
  }
  query->Reset();
  return appended;
}

int32_t FavCat::CollectIconNames(std::map<std::string, FavCat*>& owners) {
  sqlite::Command rows(connection_);
  if (!rows.Create("select icon_name,icon_ident from images")) return 0;
  const size_t before = owners.size();
  while (rows.GetRow()) owners[rows.GetText(0)] = this;
  // Counts only names new to the map: with 5 owners before and 3 rows, one of them already known,
  // the result is 2, though all three now belong to this category.
  return static_cast<int32_t>(owners.size() - before);
}

} // namespace ostrellib::favorites
