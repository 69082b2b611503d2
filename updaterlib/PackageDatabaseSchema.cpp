#include "updaterlib/PackageDatabaseSchema.h"

namespace updaterlib::schema {

const std::vector<const char*>& CreateVersion1Statements() {
  // The closure table and the views belong to later versions; they are dropped
  // too, so that a file recreated from scratch does not keep closure rows that
  // point at groups which no longer exist.
  static const std::vector<const char*> kStatements = {
      "DROP VIEW IF EXISTS lmv_group_contain_package_to_uninstall",
      "DROP VIEW IF EXISTS lmv_group_contain_package_to_install",
      "DROP TABLE IF EXISTS lmv_recursive_groups",
      "DROP TABLE IF EXISTS lmv_packages",
      "DROP TABLE IF EXISTS lmv_package_files",
      "DROP TABLE IF EXISTS lmv_grouped_packages",
      "DROP TABLE IF EXISTS lmv_groups",
      "DROP TABLE IF EXISTS app_info",
      "CREATE TABLE lmv_packages ("
      " id INTEGER PRIMARY KEY,"
      " name TEXT,"
      " mandatory INTEGER DEFAULT 0,"
      " translation TEXT COLLATE WCSCOLL,"
      " description TEXT,"
      " version TEXT,"
      " type INTEGER,"
      " status INTEGER DEFAULT 0,"
      " operation INTEGER,"
      " size INTEGER,"
      " skin_width INTEGER,"
      " skin_height INTEGER,"
      " skin_density INTEGER,"
      " voice_speaker TEXT,"
      " voice_lang TEXT,"
      " outdated INTEGER DEFAULT 0,"
      " CONSTRAINT package_unique UNIQUE (name, version, type))",
      "CREATE TABLE lmv_package_files ("
      " id INTEGER PRIMARY KEY,"
      " pkgid INTEGER,"
      " file_path TEXT,"
      " md5 TEXT,"
      " target_dir TEXT,"
      " source_path TEXT,"
      " mode INTEGER,"
      " FOREIGN KEY (pkgid) REFERENCES lmv_packages(id))",
      "CREATE TABLE lmv_grouped_packages ("
      " pkgid INTEGER,"
      " gid INTEGER,"
      " PRIMARY KEY (gid, pkgid),"
      " FOREIGN KEY (pkgid) REFERENCES lmv_packages (id),"
      " FOREIGN KEY (gid) REFERENCES lmv_groups (id))",
      "CREATE TABLE lmv_groups ("
      " id INTEGER PRIMARY KEY,"
      " parent INTEGER,"
      " name TEXT UNIQUE,"
      " translation TEXT,"
      " type INTEGER,"
      " description TEXT,"
      " FOREIGN KEY (parent) REFERENCES lmv_groups(id))",
      "CREATE TABLE app_info ("
      " db_version INTEGER NOT NULL,"
      " updater_state INTEGER NOT NULL,"
      " version TEXT,"
      " platform TEXT,"
      " brand TEXT)",
  };
  return kStatements;
}

const std::vector<UpgradeStep>& UpgradeSteps() {
  // IF NOT EXISTS: a file left at an older version by an earlier program may
  // already hold the table or views of a later one; creating them again must
  // not make every later upgrade fail.
  static const std::vector<UpgradeStep> kSteps = {
      {2,
       {"CREATE TABLE IF NOT EXISTS lmv_recursive_groups ("
        " gid INTEGER,"
        " contains INTEGER,"
        " PRIMARY KEY (gid, contains),"
        " FOREIGN KEY (gid) REFERENCES lmv_groups (id),"
        " FOREIGN KEY (contains) REFERENCES lmv_groups (id))"}},
      {3,
       {"CREATE VIEW IF NOT EXISTS lmv_group_contain_package_to_uninstall AS"
        " SELECT DISTINCT rg.gid AS id FROM lmv_recursive_groups AS rg"
        " JOIN lmv_grouped_packages AS gp ON gp.gid = rg.contains"
        " JOIN lmv_packages AS p ON p.id = gp.pkgid"
        " WHERE p.status >= 3",
        "CREATE VIEW IF NOT EXISTS lmv_group_contain_package_to_install AS"
        " SELECT DISTINCT rg.gid AS id FROM lmv_recursive_groups AS rg"
        " JOIN lmv_grouped_packages AS gp ON gp.gid = rg.contains"
        " JOIN lmv_packages AS p ON p.id = gp.pkgid"
        " WHERE p.status < 3"}},
      {4,
       {"ALTER TABLE lmv_packages ADD COLUMN country_code TEXT",
        "ALTER TABLE lmv_packages ADD COLUMN map_format INTEGER DEFAULT 0",
        "ALTER TABLE lmv_packages ADD COLUMN recommended INTEGER DEFAULT 0",
        "ALTER TABLE lmv_groups ADD COLUMN required INTEGER DEFAULT 0"}},
  };
  return kSteps;
}

} // namespace updaterlib::schema
