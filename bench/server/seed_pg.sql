-- Fills a PostgreSQL ranking database with N players (one accepted
-- submission each), for the load tests of the server, like
-- tarnwick-seed-ranking does for SQLite: players p0000000, p0000001, ...
-- with the key 0123456789abcdef0123456789abcdef, scores mostly below 60 000
-- with a long tail. Run it on a database the server has created (start
-- tarnwick-server once with --database pointing at it), e.g.
--   psql -v players=1000000 -f bench/server/seed_pg.sql 'postgresql:///tarnwick?host=...'
\set ON_ERROR_STOP on
\if :{?players}
\else
  \set players 1000000
\endif
BEGIN;
DO $$ BEGIN
  IF (SELECT COUNT(*) FROM players) <> 0 THEN RAISE EXCEPTION 'the database already holds players'; END IF;
END $$;
CREATE TEMP TABLE seed ON COMMIT DROP AS
  SELECT n, format('p%s', lpad(n::text, 7, '0')) AS nickname,
         (CASE WHEN n % 50 = 0 THEN floor(random() * 2000000) ELSE floor(random() * random() * 60000) END)::BIGINT AS cash
    FROM generate_series(0, :players - 1) AS n;
INSERT INTO players(id, nickname, nickname_fold, key_hash, best_score, best_time, best_rank, best_total_trades,
                    best_efficiency, last_time, submissions)
  SELECT n + 1, nickname, nickname, encode(sha256('0123456789abcdef0123456789abcdef'::bytea), 'hex'), cash,
         1700000000000 + n, LEAST(cash / 10000, 4) + 1, 0, 0, 1700000000000 + n, 1
    FROM seed;
INSERT INTO submissions(player_id, time, version, score, rank, total_trades, items_sold, trades_with_profit,
                        trades_with_loss, incidents, incidents_solved, load_count, efficiency, cash, bank_balance,
                        debt, day, beat)
  SELECT n + 1, 1700000000000 + n, '1.0.03', cash, LEAST(cash / 10000, 4) + 1, 0, 0, 0, 0, 0, 0, 0, 0, cash, 0, 0,
         1, 17
    FROM seed;
SELECT setval(pg_get_serial_sequence('players', 'id'), :players + 1, false);
-- The buckets as the server's levels make them.
SELECT tarnwick_fill_buckets();
COMMIT;
-- As a database that has been running looks: statistics, and the visibility
-- map that lets counts over the order index skip the table.
VACUUM ANALYZE;
