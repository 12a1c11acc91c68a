// The picture database: one SQLite file per picture. The statements live here
// once, for the store and for the benchmark that runs them bare.
#pragma once

namespace engsim::schema {

// "PDL1": marks a SQLite file as a picture of this system.
inline constexpr int kApplicationId = 0x50444C31;

// Names and tag names are BLOBs so that they keep their exact bytes; the
// property's id gives the order in which its names were stored.
inline constexpr const char* kCreate = "PRAGMA application_id = 1346653233;"
                                       "PRAGMA user_version = 1;"
                                       "CREATE TABLE object("
                                       " id INTEGER PRIMARY KEY,"
                                       " name BLOB NOT NULL UNIQUE);"
                                       "CREATE TABLE property("
                                       " id INTEGER PRIMARY KEY,"
                                       " object INTEGER NOT NULL REFERENCES object(id),"
                                       " name BLOB NOT NULL,"
                                       " link_type INTEGER NOT NULL DEFAULT 0,"
                                       " update_cycle INTEGER NOT NULL DEFAULT 0,"
                                       " tag_name BLOB NOT NULL DEFAULT x'',"
                                       " value BLOB NOT NULL DEFAULT x'',"
                                       " UNIQUE(object, name));"
                                       "CREATE INDEX property_order ON property(object, id);";

inline constexpr const char* kApplicationIdQuery = "PRAGMA application_id";
inline constexpr const char* kConnectionSettings = "PRAGMA synchronous = NORMAL";
inline constexpr const char* kReadOnlySettings = "PRAGMA query_only = 1";

inline constexpr const char* kObjects = "SELECT name FROM object ORDER BY id";
inline constexpr const char* kObjectId = "SELECT id FROM object WHERE name = ?1";
inline constexpr const char* kProperties =
    "SELECT name FROM property WHERE object = (SELECT id FROM object WHERE name = ?1) ORDER BY id";
inline constexpr const char* kGetLink = "SELECT link_type, update_cycle, tag_name FROM property"
                                        " WHERE object = (SELECT id FROM object WHERE name = ?1) AND name = ?2";
inline constexpr const char* kSetLink = "UPDATE property SET link_type = ?3, update_cycle = ?4, tag_name = ?5"
                                        " WHERE object = (SELECT id FROM object WHERE name = ?1) AND name = ?2";
inline constexpr const char* kGetValue =
    "SELECT value FROM property WHERE object = (SELECT id FROM object WHERE name = ?1) AND name = ?2";
inline constexpr const char* kSetValue =
    "UPDATE property SET value = ?3 WHERE object = (SELECT id FROM object WHERE name = ?1) AND name = ?2";
// Moves every committed change from the write-ahead log into the picture file
// and empties the log, so that the file is complete on its own.
inline constexpr const char* kCheckpoint = "PRAGMA wal_checkpoint(TRUNCATE)";
inline constexpr const char* kCopyTo = "VACUUM INTO ?1";

inline constexpr const char* kInsertObject = "INSERT INTO object(name) VALUES (?1)";
inline constexpr const char* kInsertProperty =
    "INSERT INTO property(object, name, link_type, update_cycle, tag_name, value) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
inline constexpr const char* kReadAll = "SELECT o.id, o.name, p.name, p.link_type, p.update_cycle, p.tag_name, p.value"
                                        " FROM object o LEFT JOIN property p ON p.object = o.id ORDER BY o.id, p.id";

}  // namespace engsim::schema
