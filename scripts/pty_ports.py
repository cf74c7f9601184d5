#!/usr/bin/env python3
"""Serial lines for trying the program without a plotter.

    pty_ports.py FOLDER RECEIVED NAME...

Makes the device folder FOLDER (new) holding, for each NAME (com3, ttyS0,
...), only a link to a new pseudo-terminal in raw mode: the program opens the
link as a serial port, and this script holds the machine's end of the line.
Whatever the program sends on NAME is appended to the file RECEIVED/NAME.
Prints "ready" once the links exist, then serves until SIGTERM or SIGINT.
"""

import errno
import os
import select
import signal
import sys
import time
import tty


def lock_name_taken_for_good(slave_path):
    """Whether the system's lock folder holds a file at the lock name of the
    pseudo-terminal `slave_path` that this user cannot remove (another
    user's, as a run as root may leave one): the program would refuse it."""
    if os.geteuid() == 0:
        return False
    folder = "/var/lock" if os.path.isdir("/var/lock") else "/run/lock"
    name = "LCK.." + slave_path[len("/dev/"):].replace("/", "_")
    try:
        return os.lstat(os.path.join(folder, name)).st_uid != os.geteuid()
    except OSError:
        return False


def open_pty(passed_over):
    """A new pseudo-terminal (master, slave) whose lock name is free; those
    passed over are kept open in `passed_over`, so that they are not given
    again."""
    for _ in range(64):
        master, slave = os.openpty()
        if not lock_name_taken_for_good(os.ttyname(slave)):
            return master, slave
        passed_over += [master, slave]
    return os.openpty()


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    folder, received, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.mkdir(folder)
    os.makedirs(received, exist_ok=True)

    lines = {}  # master fd -> file for what arrives
    passed_over = []
    for name in names:
        master, slave = open_pty(passed_over)
        # Raw from the start: the program puts back the settings it found
        # each time it closes the port, and these are what it finds.
        tty.setraw(slave)
        os.symlink(os.ttyname(slave), os.path.join(folder, name))
        # The slave end is not kept open here: run as root, the program
        # refuses a port that another process holds open.
        os.close(slave)
        lines[master] = open(os.path.join(received, name), "wb")

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(0))
    print("ready", flush=True)
    while True:
        readable, _, _ = select.select(list(lines), [], [], 0.1)
        unopened = 0
        for master in readable:
            try:
                data = os.read(master, 65536)
            except OSError as error:
                # Nobody has the line open now: it reads as ended.
                if error.errno != errno.EIO:
                    raise
                unopened += 1
                continue
            sink = lines[master]
            sink.write(data)
            sink.flush()
        if readable and unopened == len(readable):
            time.sleep(0.1)


if __name__ == "__main__":
    main()
