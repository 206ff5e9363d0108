#!/usr/bin/env python3
"""wait_for_log.py LOG TEXT [PID]

Waits until the shell's log file (UTF-16LE) contains TEXT. Exits 0 when it
does, 1 when the process PID ends first. The caller bounds the wait (timeout).
The file is read again as it grows."""
import codecs
import os
import sys
import time


def process_alive(pid):
    if pid is None:
        return True
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def main():
    path, text = sys.argv[1], sys.argv[2]
    pid = int(sys.argv[3]) if len(sys.argv) > 3 else None
    decoder = codecs.getincrementaldecoder("utf-16-le")(errors="replace")
    seen = ""
    offset = 0
    while True:
        try:
            with open(path, "rb") as handle:
                handle.seek(offset)
                data = handle.read()
                offset += len(data)
            seen = (seen + decoder.decode(data))[-4 * len(text) - 4096:]
            if text in seen:
                return 0
        except FileNotFoundError:
            pass
        if not process_alive(pid):
            return 1
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main())
