#!/usr/bin/env python3
"""A pair of connected pseudo-terminals (socat) standing in for a serial
line: FOLDER/port is the end the system opens, FOLDER/device the device's
end. Prints "PORT 0" when both exist and ends socat when it is ended."""
import os
import signal
import subprocess
import sys
import time

folder = sys.argv[1]
port = os.path.join(folder, "port")
device = os.path.join(folder, "device")
child = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + port, "pty,raw,echo=0,link=" + device],
                         stderr=subprocess.DEVNULL)


class Stop(Exception):
    pass


def stop(*_):
    # Raised in the main thread, out of child.wait(): the pair is gone only
    # once socat has ended, so that the test's next write finds no line.
    raise Stop


signal.signal(signal.SIGTERM, stop)
for _ in range(500):
    if os.path.exists(port) and os.path.exists(device):
        break
    time.sleep(0.01)
print("PORT 0", flush=True)
try:
    child.wait()
except Stop:
    child.terminate()
    child.wait()
os._exit(0)
