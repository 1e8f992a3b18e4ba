-- wrk script: posts pre-made verified submissions (protocol version 3, one
-- per line of the file named after --, made by tarnwick-verified-docs), each
-- connection going round them from its own starting point. Every one is
-- replayed by the server. Each request comes "from" its own address through
-- X-Forwarded-For: start the server with TARNWICK_TRUSTED_PROXIES=127.0.0.1
-- (or TARNWICK_RATE_LIMIT=0).
--   wrk -t2 -c16 -d30s --latency -s bench/server/verified.lua \
--       http://127.0.0.1:8080/ranking/submit -- docs.txt
local docs = {}
local next = 0
local threads = {}
local counter = 0

function setup(thread)
  thread:set("id", #threads + 1)
  table.insert(threads, thread)
end

function init(args)
  for line in io.lines(args[1]) do
    if #line > 0 then docs[#docs + 1] = line end
  end
  math.randomseed(os.time() + #docs)
  next = math.random(#docs)
end

request = function()
  next = next % #docs + 1
  counter = counter + 1
  local address = string.format("10.%d.%d.%d", 100 + id, math.floor(counter / 256) % 256, counter % 256)
  return wrk.format("POST", nil, {["Content-Type"] = "application/json", ["X-Forwarded-For"] = address}, docs[next])
end
