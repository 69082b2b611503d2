// The statements that create a category file's schema and its settings row.
// SQLite keeps each creating statement's text in the file as written, and
// other programs read and write these files, so the texts stay exactly as
// they are (tabs included).
#pragma once

namespace ostrellib::favorites::schema {

inline constexpr const char kCreateOpt[] =
    "create table opt(id integer, icon_name varchar, icon_ident integer,\t\t\t\t\t\t icon blob, visible integer, "
    "audible integer,\t\t\t\t\t\t range integer, voice integer,\t\t\t\t\t\t catType integer, catName varchar, "
    "catPriority integer, version integer)";
inline constexpr const char kCreateImages[] =
    "create table images(id integer primary key autoincrement, icon_name varchar, icon_ident integer,"
    "\t\t\t\t\t\ticon blob, icon_size integer)";
inline constexpr const char kCreateFav[] =
    "create table fav(id integer primary key autoincrement, sname varchar, name varchar, comments varchar, "
    "lat integer, lon integer, address varchar, phone varchar, mail varchar, web varchar, type integer)";
inline constexpr const char kCreateIndexId[] = "create index id on fav(id)";
inline constexpr const char kCreateIndexName[] = "create index name on fav(name)";
inline constexpr const char kCreateIndexPos[] = "create index pos on fav(lat, lon)";

inline constexpr const char kInsertSettings[] =
    "insert into opt(id, icon_name, icon_ident, visible, audible, range, voice,\n"
    "   catType, catName, catPriority, version) values(1, ?, ?,\n"
    "   ?, ?, ?, ?, 0, ?, 0, ?)";

} // namespace ostrellib::favorites::schema
