-- wrk script: valid, distinct submissions of protocol version 3, each a
-- game of about one minute with its record, as tarnwick-verified-docs
-- --load DIR makes them:
--   wrk -t2 -c16 -d30s --latency -s bench/server/submit.lua \
--       http://127.0.0.1:8080/ranking/submit -- DIR/new.txt DIR/seeded.txt STATE
-- Two in three go to new players (DIR/new.txt, each document posted once: a
-- second post would update the player instead), one in three to a seeded
-- player (DIR/seeded.txt, the key of the seed tools; those go round). STATE
-- names a file holding the first new-player document this run takes (0
-- when missing); the run writes the next one there, so that successive runs
-- against one server never post a new player's document twice. Each request
-- comes "from" its own address through X-Forwarded-For: start the server
-- with TARNWICK_TRUSTED_PROXIES=127.0.0.1 so the rate limit counts per
-- address (or TARNWICK_RATE_LIMIT=0 to leave it out). Assumes -t2.
local threads = {}
local kThreads = 2

function setup(thread)
  thread:set("id", #threads + 1)
  table.insert(threads, thread)
end

local function first_new(state)
  local f = io.open(state, "r")
  if not f then return 0 end
  local n = tonumber(f:read("*l") or "0") or 0
  f:close()
  return n
end

function init(args)
  counter = 0
  used = 0   -- new-player documents this thread posted
  fresh = {} -- this thread's share of the new-player documents, from the run's first on
  seeded = {}
  wrapped = 0
  state_file = args[3]
  local start = first_new(args[3])
  local i = 0
  for line in io.lines(args[1]) do
    if i >= start and (i - start) % kThreads == id - 1 and #line > 0 then fresh[#fresh + 1] = line end
    i = i + 1
  end
  for line in io.lines(args[2]) do
    if #line > 0 then seeded[#seeded + 1] = line end
  end
  math.randomseed(os.time() * 10 + id)
end

request = function()
  counter = counter + 1
  local body
  if counter % 3 == 0 or #fresh == 0 then
    body = seeded[math.random(#seeded)]
  else
    used = used + 1
    if used > #fresh then wrapped = 1 end
    body = fresh[(used - 1) % #fresh + 1]
  end
  local address = string.format("10.%d.%d.%d", id, math.floor(counter / 256) % 256, counter % 256)
  return wrk.format("POST", nil, {["Content-Type"] = "application/json", ["X-Forwarded-For"] = address}, body)
end

local bad = 0
response = function(status, headers, body)
  if status ~= 200 then
    bad = bad + 1
    if bad <= 3 then io.stderr:write("status " .. status .. ": " .. body .. "\n") end
  end
end

done = function(summary, latency, requests)
  local most, wraps = 0, 0
  for _, t in ipairs(threads) do
    most = math.max(most, tonumber(t:get("used")) or 0)
    wraps = wraps + (tonumber(t:get("wrapped")) or 0)
  end
  local state = threads[1]:get("state_file")
  if wraps > 0 then
    io.stderr:write("submit.lua: the new-player documents ran out and were posted again: make more\n")
  end
  if state then
    local f = io.open(state, "r")
    local start = f and tonumber(f:read("*l") or "0") or 0
    if f then f:close() end
    f = io.open(state, "w")
    f:write(tostring(start + most * kThreads) .. "\n")
    f:close()
  end
end
