/*
 * Builds category files for the tests and looks into them with plain SQL, independent of the
 * category class under test. Each helper opens its own connection and closes it before returning,
 * so no helper keeps a file open between calls. Errors while building a fixture throw, while
 * RunSql and ScanRows report them in their result.
 */
#include "ostrellib/favorites/tests/FavoritesFixtures.h"

#include <filesystem>
#include <stdexcept>

#include <sqlite3.h>

#include "ostrellib/favorites/FavCatSchema.h"

namespace ostrellib::favorites::testing {
namespace {

class Db {
public:
  explicit Db(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  }
  // sqlite3_close refuses while statements remain, so a Statement must be declared after its Db
  // and is then destroyed first.
  ~Db() { sqlite3_close(db_); }
  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  sqlite3* db_ = nullptr;
};

class Statement {
public:
  Statement(Db& db, const char* sql) {
    if (sqlite3_prepare_v2(db.db_, sql, -1, &statement_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("cannot prepare ") + sql + ": " + sqlite3_errmsg(db.db_));
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  void Text(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be passed.
    sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void Int(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  // Leaves the statement ready for the next row. Clearing the bindings matters for optional
  // columns: a value that is not bound again is stored as null and not carried over from the row
  // before.
  void Run() {
    if (sqlite3_step(statement_) != SQLITE_DONE) throw std::runtime_error("fixture statement failed");
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  sqlite3_stmt* statement_ = nullptr;
};

} // namespace

// Replaces any file at the path. The tables are created before the indexes, which need them.
void WriteCategory(const std::string& path, const FixtureCategory& category) {
  std::filesystem::remove(path);
  Db db(path);
  for (const char* sql : {schema::kCreateOpt, schema::kCreateImages, schema::kCreateFav, schema::kCreateIndexId,
                          schema::kCreateIndexName, schema::kCreateIndexPos}) {
    if (!db.Exec(sql)) throw std::runtime_error("schema");
  }
  if (category.withSettingsRow) {
    // The version column is 4 in every fixture; the fixture's own version goes into user_version
    // at the end.
    Statement opt(db,
                  "insert into opt(id, icon_name, icon_ident, visible, audible, range, voice, catType, catName, "
                  "catPriority, version) values(1, ?, ?, 1, 0, 500, 0, 0, ?, ?, 4)");
    opt.Text(1, category.iconName);
    opt.Int(2, category.iconIdent);
    opt.Text(3, category.catName);
    opt.Int(4, category.priority);
    opt.Run();
  }
  Statement fav(db, "insert into fav(sname, name, lat, lon, comments) values(?, ?, ?, ?, ?)");
  for (const FixtureFavorite& favorite : category.favorites) {
    // Without a search name the column stays null, as in a file not yet upgraded.
    if (favorite.sname) fav.Text(1, *favorite.sname);
    fav.Text(2, favorite.name);
    fav.Int(3, favorite.lat);
    fav.Int(4, favorite.lon);
    fav.Text(5, "about " + favorite.name);
    fav.Run();
  }
  Statement image(db, "insert into images(icon_name, icon_ident, icon, icon_size) values(?, ?, ?, ?)");
  for (const FixtureImage& entry : category.images) {
    image.Text(1, entry.name);
    image.Int(2, entry.storedIdent);
    sqlite3_bind_blob(image.statement_, 3, entry.bytes.data(), static_cast<int>(entry.bytes.size()), SQLITE_TRANSIENT);
    image.Int(4, static_cast<int64_t>(entry.bytes.size()));
    image.Run();
  }
  db.Exec("PRAGMA user_version=" + std::to_string(category.version));
}

bool RunSql(const std::string& path, const std::string& sql) {
  Db db(path);
  return db.Exec(sql);
}

// No row gives an empty text and a null value gives "NULL", so a test can tell them apart.
std::string QueryText(const std::string& path, const std::string& sql) {
  Db db(path);
  Statement query(db, sql.c_str());
  if (sqlite3_step(query.statement_) != SQLITE_ROW) return "";
  if (sqlite3_column_type(query.statement_, 0) == SQLITE_NULL) return "NULL";
  return reinterpret_cast<const char*>(sqlite3_column_text(query.statement_, 0));
}

// Counts the rows up to the end or the first error. The count is kept on failure, which shows how
// far the reading came.
ScanResult ScanRows(const std::string& path, const std::string& sql) {
  Db db(path);
  ScanResult result;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    result.failed = true;
    return result;
  }
  int code = SQLITE_ROW;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) ++result.rows;
  // SQLITE_DONE is the regular end; any other code that ends the loop is an error.
  result.failed = code != SQLITE_DONE;
  sqlite3_finalize(statement);
  return result;
}

// Gives -1 without a row; a null value reads as 0.
int64_t QueryInt(const std::string& path, const std::string& sql) {
  Db db(path);
  Statement query(db, sql.c_str());
  if (sqlite3_step(query.statement_) != SQLITE_ROW) return -1;
  return sqlite3_column_int64(query.statement_, 0);
}

} // namespace ostrellib::favorites::testing

namespace ostrellib::favorites::testing {

int OpenFilesUnder(const std::string& folder) {
  // The closing slash keeps a folder "/tmp/a" from matching files in "/tmp/ab". Links in the path
  // are resolved because the descriptors show real paths.
  const std::string prefix = std::filesystem::weakly_canonical(folder).string() + "/";
  int count = 0;
  std::error_code error;
  // If the folder cannot be listed, the loop has no entries and the count is 0.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
    // Searching backwards from position 0 can match only at the start. A descriptor whose link
    // cannot be read is skipped.
    if (!linkError && target.string().rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

} // namespace ostrellib::favorites::testing
