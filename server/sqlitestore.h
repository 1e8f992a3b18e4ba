// The SQLite back end of the ranking's storage: one database file in WAL
// mode, a pool of connections (one per concurrent caller), writes serialised
// in the process (one writer at a time, BEGIN IMMEDIATE), readers never
// blocked by the writer. Several processes may open the same file; they
// then wait for each other's writes (busy timeout 5 s).
#pragma once

#include <memory>
#include <string>

#include "store.h"

namespace tarnwick::server {

// The first schema's statements (schema version 1), kept so that tests can
// build an old database and check its migration.
extern const char* const kSqliteSchemaV1;

}  // namespace tarnwick::server
