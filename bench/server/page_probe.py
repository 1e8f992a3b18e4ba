#!/usr/bin/env python3
# page_probe.py PORT SECONDS RATE: reads the ranking's first page and page 100 in turn at a
# steady rate over one keep-alive connection and prints the latency percentiles: the pages'
# latency while another load (verified.lua) keeps the server busy.
import http.client, sys, time
port, seconds, rate = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
lat = []; bad = 0; paths = ["/ranking", "/ranking?page=100"]
end = time.monotonic() + seconds; nxt = time.monotonic(); i = 0
while time.monotonic() < end:
    now = time.monotonic()
    if now < nxt: time.sleep(nxt - now)
    nxt += 1.0 / rate
    t0 = time.monotonic()
    c.request("GET", paths[i % 2]); r = c.getresponse(); r.read(); i += 1
    lat.append((time.monotonic() - t0) * 1000)
    if r.status != 200: bad += 1
lat.sort()
p = lambda q: lat[min(len(lat) - 1, int(q * len(lat)))]
print(f"pages={len(lat)} non200={bad} p50={p(0.5):.2f}ms p99={p(0.99):.2f}ms max={lat[-1]:.2f}ms")
