-- wrk script: posts pre-made verified submissions (protocol version 3, one
-- per line of the file named after --, made by tarnwick-verified-docs), each
-- connection going round them from its own starting point. Every one is
-- replayed by the server. Start the server with TARNWICK_RATE_LIMIT=0.
--   wrk -t2 -c16 -d30s --latency -s bench/server/verified.lua \
--       http://127.0.0.1:8080/ranking/submit -- docs.txt
local docs = {}
local next = 0

function init(args)
  for line in io.lines(args[1]) do
    if #line > 0 then docs[#docs + 1] = line end
  end
  math.randomseed(os.time() + #docs)
  next = math.random(#docs)
end

request = function()
  next = next % #docs + 1
  return wrk.format("POST", nil, {["Content-Type"] = "application/json"}, docs[next])
end
