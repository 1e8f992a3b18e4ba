// The SQLite back end of the ranking's storage: one database file in WAL
// mode (synchronous=NORMAL: a power cut may lose the last commits, never
// the file), a pool of reading connections (one per concurrent caller) that
// the writer never blocks, and one writing connection used by one thread at
// a time. Writes are grouped: the submissions waiting while a transaction
// commits go into the next one together, each in its own savepoint, so a
// burst costs one commit instead of one per submission. Several processes
// may open the same file; they then wait for each other's writes (busy
// timeout 5 s).
#pragma once

#include <memory>
#include <string>

#include "store.h"

namespace tarnwick::server {

// The first schema's statements (schema version 1), kept so that tests can
// build an old database and check its migration.
extern const char* const kSqliteSchemaV1;

}  // namespace tarnwick::server
