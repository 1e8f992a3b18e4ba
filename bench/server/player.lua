-- wrk script: pages of random seeded players (p0000000 .. p0999999).
--   wrk -t2 -c16 -d30s --latency -s bench/server/player.lua http://127.0.0.1:8080 -- 1000000
function init(args)
  seeded = tonumber(args[1] or "1000000")
  math.randomseed(os.time())
end

request = function()
  return wrk.format("GET", string.format("/ranking/player/p%07d", math.random(0, seeded - 1)))
end
