-- wrk script: valid, distinct submissions of protocol version 2.
--   wrk -t2 -c16 -d30s --latency -s bench/server/submit.lua http://127.0.0.1:8080/ranking/submit
-- Two in three go to new players (named w<run><thread>-<n>), one in three to
-- a seeded player p0000000..p0999999 (key of the seed tool), so both the
-- insert and the update paths run. Each request comes "from" its own
-- address through X-Forwarded-For: start the server with
-- TARNWICK_TRUSTED_PROXIES=127.0.0.1 so the rate limit counts per address
-- (or TARNWICK_RATE_LIMIT=0 to leave it out).
local threads = {}
local run = os.time() % 100000

function setup(thread)
  thread:set("id", #threads + 1)
  table.insert(threads, thread)
end

function init(args)
  counter = 0
  seeded = tonumber(args[1] or "1000000")
  math.randomseed(run * 100 + id)
end

local function figures(t)
  local score = t.cash + t.bank - t.debt + 10 * t.won + 10 * t.solved + 2 * t.items
                - 10 * (t.incidents - t.solved) - 10 * t.lost - 5 * t.loads
  if score < 0 then score = 0 end
  local rank = math.floor(score / 10000)
  if rank > 4 then rank = 4 end
  local trades = t.won + t.lost
  local profit = math.floor(t.won * 100 / (trades == 0 and 1 or trades))
  local solvedp = math.floor(t.solved * 100 / (t.incidents == 0 and 1 or t.incidents))
  return score, rank, trades, math.floor((profit + solvedp) / 2)
end

local names = {"punk dealer", "pro dealer", "street boss", "area boss", "lord"}

request = function()
  counter = counter + 1
  local nick, key
  if counter % 3 == 0 then
    nick = string.format("p%07d", math.random(0, seeded - 1))
    key = "0123456789abcdef0123456789abcdef"
  else
    nick = string.format("w%d-%d-%d", run, id, counter)
    key = string.format("%08x%08x%08x%08x", run, id, counter, 7)
  end
  local t = {cash = math.random(0, 90000), bank = math.random(0, 20000), debt = math.random(0, 3000),
             won = math.random(0, 300), lost = math.random(0, 80), items = math.random(0, 3000),
             incidents = math.random(0, 30), loads = math.random(0, 5)}
  t.solved = math.random(0, t.incidents)
  local score, rank, trades, efficiency = figures(t)
  local body = string.format(
    '{"protocol":2,"version":"1.0.03","nickname":"%s","key":"%s","score":%d,"rank":%d,"rankName":"%s",' ..
    '"totalTrades":%d,"itemsSold":%d,"tradesWithProfit":%d,"tradesWithLoss":%d,"incidents":%d,' ..
    '"incidentsSolved":%d,"loadCount":%d,"efficiency":%d,"cash":%d,"bankBalance":%d,"debt":%d,"day":%d,"beat":%d}',
    nick, key, score, rank + 1, names[rank + 1], trades, t.items, t.won, t.lost, t.incidents, t.solved, t.loads,
    efficiency, t.cash, t.bank, t.debt, math.random(0, 60), math.random(0, 3599))
  local address = string.format("10.%d.%d.%d", id, math.floor(counter / 256) % 256, counter % 256)
  return wrk.format("POST", "/ranking/submit",
                    {["Content-Type"] = "application/json", ["X-Forwarded-For"] = address}, body)
end

local bad = 0
response = function(status, headers, body)
  if status ~= 200 then
    bad = bad + 1
    if bad <= 3 then io.stderr:write("status " .. status .. ": " .. body .. "\n") end
  end
end
