#!/usr/bin/env python3
"""Holds N slow connections to 127.0.0.1:PORT for SECONDS: each sends the
start of a request and then one header line every 2 s, and is opened again
when the server closes it.  slowloris.py PORT SECONDS [N]"""
import socket, sys, time

port, seconds = int(sys.argv[1]), float(sys.argv[2])
count = int(sys.argv[3]) if len(sys.argv) > 3 else 200

def opened():
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /ranking HTTP/1.1\r\nHost: x\r\n")
    return s

conns = [opened() for _ in range(count)]
end = time.time() + seconds
reopened = 0
while time.time() < end:
    time.sleep(2)
    for i, s in enumerate(conns):
        try:
            s.sendall(b"X-Slow: %d\r\n" % i)
        except OSError:
            s.close()
            conns[i] = opened()
            reopened += 1
for s in conns:
    s.close()
print("slowloris: %d connections, %d opened again" % (count, reopened))
