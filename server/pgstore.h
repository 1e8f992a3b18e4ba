// The PostgreSQL back end of the ranking's storage (OpenPgStore in store.h).
//
// Any number of server processes may share one database: nothing is kept in
// a process. The schema is that of store.h in PostgreSQL's types (BIGINT for
// every integer, nicknames in COLLATE "C" so that their order is bytewise),
// created or migrated by the first server that opens the database, under an
// advisory lock so that servers starting together do not race.
//
// The work of a submission runs inside the database, in PL/pgSQL functions
// that are part of the schema (replaced by every server that opens it): one
// round trip counts the attempt, one more stores the submission and answers
// the position. How concurrent servers stay correct:
//   - the player's row is locked (SELECT ... FOR UPDATE) for the whole
//     transaction, so two submissions of one player follow each other;
//   - a new nickname is inserted with ON CONFLICT DO NOTHING: the loser of a
//     race for a nickname waits for the winner and then sees its row;
//   - the score buckets are counted with UPDATE/upsert, always in ascending
//     (level, bucket) order, so two transactions cannot wait for each other;
//   - the attempt counter (rate_limits) is its own transaction, committed
//     without waiting for the disk: its row is shared by every submission
//     from one address and is held only for the moment of the increment.
//     Losing the latest counts in a crash costs nothing.
// A deadlock or serialisation failure that the database reports anyway is
// retried (a few times) before it becomes a StoreError.
//
// Physical layout beyond store.h's schema: submissions has no key of its
// own and no foreign key (tarnwick_submit, the only writer, makes the player
// in the same transaction; submissions_player serves the history), players
// keeps 15 % of each page free for HOT updates, score_buckets carries its
// counts in an index (score_buckets_counts) for index-only reads, and
// ranking_levels records the levels the buckets were counted at (ranking.h).
//
// Each calling thread takes a connection from a small pool (at most 16
// open, kept for reuse; a caller beyond them waits, up to 15 s); a
// connection that broke is dropped and the next call opens a new one.
#pragma once

#include <memory>
#include <string>

#include "store.h"

namespace tarnwick::server {

// The first schema's statements in PostgreSQL (schema version 1), kept so
// that tests can build an old database and check its migration.
extern const char* const kPgSchemaV1;

}  // namespace tarnwick::server
