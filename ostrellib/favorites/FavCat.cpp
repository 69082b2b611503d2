/*
 * Moves a favourites category between its SQLite file and the fields in memory. Open and
 * CreateSchema both start with CloseStatements, because kept statements belong to the connection
 * about to be replaced. Open then reads the file's version, lets Upgrade convert an old file, and
 * only afterwards selects the settings, so the fields are filled from a current schema.
 * CreateSchema goes the other way and writes the fields into a new opt row. In both Upgrade and
 * CreateSchema, SetVersion comes after the other writes.
 */
#include "ostrellib/favorites/FavCat.h"

#include <cstring>
#include <string>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/favorites/FavCatSchema.h"
#include "ostrellib/favorites/FavLog.h"
#include "ostrellib/favorites/Favorites.h"

LMV_DEFINE_LOG_MODULE(g_logFavCat, "FavCat");

namespace ostrellib::favorites {
namespace {

// Idents that the upgrade gives to files whose settings name one of the old
// built-in icons.
struct OldIconIdent {
  const char* name;
  uint32_t ident;
};
constexpr OldIconIdent kOldIconIdents[] = {
    {"ICON:FAV68", 0xC5F18C65},
    {"ICON:FAV69", 0x2BFFED49},
    {"ICON:FAV70", 0x5CF8DDDF},
};

// Ends an upgrade that failed after its transaction began.
bool FailUpgrade(sqlite::Connection& connection) {
  connection.Rollback();
  return false;
}

} // namespace

bool FavCat::CategoryConnection::OnError(int /*code*/, sqlite3* /*handle*/, const char* /*message*/,
                                         const char* /*sql*/) {
  // The count is never set back, so a caller compares it with a value taken earlier, not with 0.
  ++errorCount;
  return false;
}

FavCat::FavCat() {
  // Without a store the icon name keeps its initial value.
  if (const Favorites* store = Favorites::Instance()) {
    iconName_ = store->DefaultIcon().imageName;
  }
}

FavCat::~FavCat() {
  CloseStatements();
}

bool FavCat::Open(const Astring& path) {
  CloseStatements();  // statements of an earlier file must not outlive its connection
  path_ = path;
  if (!connection_.Open(path_)) return false;
  if (!connection_.TableExists("fav")) return false;  // not a category
  {
    sqlite::Command version(connection_);
    if (!version.Create("PRAGMA user_version") || !version.GetRow()) return false;
    const int32_t current = version.GetInt(0);
    version.Finalize();
    if (!Upgrade(current)) return false;
  }
  sqlite::Command writeIdent(connection_);
  // Prepared early although it runs only when the ident is 0: a file without an opt table or an
  // icon_ident column is refused here.
  if (!writeIdent.Create("update opt set icon_ident=?")) return false;
  {
    // The inner block ends this read before the ident may be written to the same table below.
    sqlite::Command settings(connection_);
    if (!settings.Create("select visible, audible, range, voice, catName, catPriority,icon_name, icon_ident from opt") ||
        !settings.GetRow()) {
      return false;
    }
    visible_ = settings.GetInt(0) != 0;
    audible_ = settings.GetInt(1) != 0;
    range_ = settings.GetInt(2);
    voice_ = settings.GetInt(3);
    catName_ = settings.GetText(4);
    catPriority_ = settings.GetInt(5);
    iconIdent_ = static_cast<uint32_t>(settings.GetInt(7));
  }
  if (!LoadImages()) return false;
  TakeFileTags(path);
  if (iconIdent_ != 0) return true;
  iconIdent_ = Crc32OfString(iconName_.c_str());
  if (!writeIdent.Bind(static_cast<int64_t>(iconIdent_), 1)) return false;
  return writeIdent.Execute();
}

void FavCat::TakeFileTags(const Astring& path) {
  const char* text = path.c_str();
  const char* slash = std::strrchr(text, '/');
  const std::string name = slash != nullptr ? slash + 1 : text;
  fileCode_.Clear();
  std::memset(fileSubCode_, 0, sizeof fileSubCode_);
  // A name such as "ab_cde_x.db" gives the code "ab" and the sub-code "cde". Other names leave
  // both empty, because the tags of an earlier file were cleared above.
  if (name.size() >= 7 && name[2] == '_' && name[6] == '_') {
    fileCode_ = Astring(name.data(), 2);
    // Copies three of the four bytes; the last stays 0 from the memset and ends the string.
    std::memcpy(fileSubCode_, name.data() + 3, 3);
  }
}

bool FavCat::CreateSchema() {
  CloseStatements();
  if (!connection_.Open(path_)) return false;
  connection_.ExecuteNonQuery("drop table if exists opt");
  // From here on, ok stops further table creation after a failure, while the drops run regardless
  // and their results are ignored.
  bool ok = connection_.ExecuteNonQuery(schema::kCreateOpt);
  connection_.ExecuteNonQuery("drop table if exists images");
  if (ok) ok = connection_.ExecuteNonQuery(schema::kCreateImages);
  connection_.ExecuteNonQuery("drop table if exists fav");
  if (ok) ok = connection_.ExecuteNonQuery(schema::kCreateFav);
  connection_.ExecuteNonQuery("DROP INDEX if exists id");
  connection_.ExecuteNonQuery("DROP INDEX if exists name");
  connection_.ExecuteNonQuery("DROP INDEX if exists pos");
  if (ok && connection_.ExecuteNonQuery(schema::kCreateIndexId) &&
      connection_.ExecuteNonQuery(schema::kCreateIndexName)) {
    connection_.ExecuteNonQuery(schema::kCreateIndexPos);
  }

  path_.Replace('\\', '/');
  std::string name = path_.c_str();
  const size_t slash = name.rfind('/');
  // The folder part goes first, so that a dot in a folder name is not taken for the extension.
  // "C:/my.favs/Trip.2.db" becomes "Trip.2.db" and then "Trip.2", as only the last dot counts.
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  catName_ = name.c_str();
  iconIdent_ = kDefaultIconIdent;

  {
    sqlite::Command insert(connection_);
    const std::string iconName = iconName_.c_str();
    const std::string catName = catName_.c_str();
    // The && chain stops at the first failed bind, so an incomplete row is never inserted.
    const bool written = insert.Create(schema::kInsertSettings) && insert.Bind(iconName, 1) &&
                         insert.Bind(static_cast<int64_t>(iconIdent_), 2) && insert.Bind(visible_ ? 1 : 0, 3) &&
                         insert.Bind(audible_ ? 1 : 0, 4) && insert.Bind(range_, 5) && insert.Bind(voice_, 6) &&
                         insert.Bind(catName, 7) && insert.Bind(kFavSchemaVersion, 8) && insert.Execute();
    if (!written) {
      ok = false;
      insert.Finalize();
      // With opt gone, the statements that Open prepares on it fail, so a category without
      // settings is not opened later.
      connection_.ExecuteNonQuery("DROP TABLE if exists opt");
    }
  }
  connection_.ExecuteNonQuery("update opt set icon=null where id = 1");
  return ok && SetVersion();
}

bool FavCat::Upgrade(int32_t version) {
  if (version >= kFavSchemaVersion) return true;
  // Prepared before the transaction begins, so a failure here needs no rollback.
  sqlite::Command rows(connection_);
  if (!rows.Create("SELECT id, name FROM fav")) return false;
  if (!connection_.ExecuteNonQuery("begin transaction")) return false;
  {
    sqlite::Command update(connection_);
    if (!update.Create("UPDATE fav SET sname=? WHERE id=?")) return FailUpgrade(connection_);
    // GetRow returns false both at the end of the rows and on an error; the counter tells the two
    // apart after the loop.
    const uint32_t errorsBefore = connection_.errorCount;
    while (rows.GetRow()) {
      Astring searchName = rows.GetText(1);
      searchName.ToSearchForm();
      const std::string value = searchName.c_str();
      // One prepared statement serves every row, with new values bound each time.
      if (!update.Bind(value, 1) || !update.Bind(rows.GetInt(0), 2) || !update.Execute()) {
        // Both statements are finalised before the rollback, so neither is still active on the
        // connection when the transaction ends.
        rows.Finalize();
        update.Finalize();
        return FailUpgrade(connection_);
      }
    }
    // The rows ended on an error (an unreadable page): not every name was done.
    if (connection_.errorCount != errorsBefore) {
      rows.Finalize();
      update.Finalize();
      return FailUpgrade(connection_);
    }
  }
  rows.Finalize();
  {
    sqlite::Command icon(connection_);
    if (!icon.Create("select icon_name from opt")) return FailUpgrade(connection_);
    if (icon.GetRow()) {
      const std::string iconName = icon.GetText(0);
      icon.Finalize();
      sqlite::Command setIdent(connection_);
      if (!setIdent.Create("UPDATE opt SET icon_ident = ?")) return FailUpgrade(connection_);
      for (const OldIconIdent& old : kOldIconIdents) {
        if (iconName == old.name) {
          // Widening to int64_t keeps an ident above 0x7FFFFFFF positive: 0xC5F18C65 is bound as
          // 3320941669.
          if (!setIdent.Bind(static_cast<int64_t>(old.ident), 1) || !setIdent.Execute()) {
            setIdent.Finalize();
            return FailUpgrade(connection_);
          }
          break;
        }
      }
    }
  }
  // SQLite keeps user_version in the database file and rolls it back with the rest. Setting it
  // inside the transaction means a failed upgrade keeps its old number and is tried again at the
  // next Open.
  if (!SetVersion()) return FailUpgrade(connection_);
  if (!connection_.ExecuteNonQuery("commit")) return FailUpgrade(connection_);
  return true;
}

bool FavCat::SetVersion() {
  Astring sql;
  sql.Format("PRAGMA user_version=%i", kFavSchemaVersion);
  return connection_.ExecuteNonQuery(sql.c_str());
}

void FavCat::CloseStatements() {
  // Statements go before the connection they were prepared on. Clearing the failure flags as well
  // lets the next file prepare its area queries afresh.
  detailQuery_.reset();
  areaQuery_.reset();
  areaNameQuery_.reset();
  areaQueryFailed_ = false;
  areaNameQueryFailed_ = false;
  connection_.Close();
}

} // namespace ostrellib::favorites
