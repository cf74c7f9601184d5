#!/usr/bin/env python3
"""The bash completion of flash-firmware-cli, run in bash.

    check_completion.py COMPLETION_FILE BIN_DIR USB_SIM_DIR

Sources COMPLETION_FILE in a bash subprocess with BIN_DIR first on PATH and
the simulated USB library (USB_SIM_DIR) listing three chips, one of them with
blanks, quotes and a backslash in its serial number, one whose serial
number is not UTF-8. The serial ports are
pseudo-terminals in device folders made here: the program never looks at
the machine's own /dev.
"""

import ctypes
import os
import struct
import subprocess
import sys
import tempfile
import tty


# The pseudo-terminals are made as the try-out script makes them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pty_ports import open_pty  # noqa: E402

COMPLETION, BIN_DIR, USB_SIM_DIR = (os.path.abspath(a) for a in sys.argv[1:4])
ODD_SERIAL = 'Q "x\\y z\'w'
# The bytes "caf\xe9" (Latin-1), which the program lists as caf\xe9.
LATIN1_SERIAL = "caf\udce9"
LATIN1_LISTED = "caf\\xe9"
CHIPS = f"A1B2C3D4,FT232R USB UART;{ODD_SERIAL},FT230X Basic UART;{LATIN1_SERIAL},FT232R USB UART"
failures = []


def device_folder(path, numbers, keep):
    """A folder of comN links to new pseudo-terminals, held open in `keep`."""
    os.mkdir(path)
    for number in numbers:
        master, slave = open_pty(keep)
        tty.setraw(slave)
        keep += [master, slave]
        os.symlink(os.ttyname(slave), os.path.join(path, f"com{number}"))


class OpenWatch:
    """Counts the opens of the files it watches (inotify), whoever opens them."""
    IN_OPEN = 0x20
    IN_NONBLOCK = os.O_NONBLOCK
    IN_CLOEXEC = os.O_CLOEXEC

    def __init__(self, paths):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(self.IN_NONBLOCK | self.IN_CLOEXEC)
        self.watched = 0
        if self.fd < 0:
            return
        for path in paths:
            if libc.inotify_add_watch(self.fd, os.fsencode(path), self.IN_OPEN) >= 0:
                self.watched += 1

    def opens(self):
        """The opens seen since the last call."""
        count = 0
        while True:
            try:
                data = os.read(self.fd, 4096)
            except BlockingIOError:
                return count
            at = 0
            while at < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                if mask & self.IN_OPEN:
                    count += 1
                at += 16 + length

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)


def bash(script, *arguments, cwd, env):
    done = subprocess.run(["bash", "-c", script, "bash", *arguments], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        failures.append(f"bash ended with {done.returncode}: {done.stderr}")
    return done.stdout


# What the completion offers for the line up to the cursor, as bash calls it
# on Tab, one reply per NUL-ended item.
COMPLETE = r'''
source "$1"
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
_flash_firmware_cli
if ((${#COMPREPLY[@]})); then printf '%s\0' "${COMPREPLY[@]}"; fi
'''


def main():
    keep = []
    with tempfile.TemporaryDirectory() as work:
        devices = os.path.join(work, "devices")
        other = os.path.join(work, "other ports")
        device_folder(devices, [3, 5], keep)
        device_folder(other, [7], keep)
        # A serial device beyond the COM names, with a line break in its
        # stable name: --port takes no such path, so it goes by its device.
        master, slave = open_pty(keep)
        keep += [master, slave]
        unnumbered = os.ttyname(slave)
        os.makedirs(os.path.join(devices, "serial", "by-id"))
        os.symlink(unnumbered, os.path.join(devices, "serial", "by-id", "usb-Odd\nAdapter-if00"))
        open(os.path.join(work, "image 1.bin"), "wb").close()
        os.mkdir(os.path.join(work, "images"))

        env = dict(os.environ)
        env.update(PATH=BIN_DIR + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
                   LD_LIBRARY_PATH=USB_SIM_DIR, FTSIM_DEVICES=CHIPS,
                   FLASH_FIRMWARE_DEVICE_DIR=devices, XDG_STATE_HOME=os.path.join(work, "state"))

        registered = bash('source "$1"; complete -p flash-firmware-cli', COMPLETION, cwd=work, env=env)
        if registered.strip() != "complete -F _flash_firmware_cli flash-firmware-cli":
            failures.append(f"complete -p says: {registered!r}")

        # That chip's port as a reply: escaped, or inside the quote typed.
        odd_escaped = 'usb:Q\\ \\"x\\\\y\\ z\\\'w'
        odd_in_single = 'usb:Q "x\\y z\'\\\'\'w'
        odd_in_double = 'usb:Q \\"x\\\\y z\'w'
        latin1_escaped = "usb:" + LATIN1_LISTED.replace("\\", "\\\\")
        table = [
            # line typed, the replies expected (None: only those in `some`), some of them
            ("--port ", {"COM3", "COM5", unnumbered, "usb", "usb:A1B2C3D4", odd_escaped, latin1_escaped}, None),
            ("--port C", {"COM3", "COM5"}, None),
            ("-p C", {"COM3", "COM5"}, None),
            # Bash replaces what follows the colon or the equals sign.
            ("--port usb:", {"A1B2C3D4", odd_escaped[4:], latin1_escaped[4:]}, None),
            ("--port usb:A", {"A1B2C3D4"}, None),
            ("--port usb:c", {latin1_escaped[4:]}, None),
            ("--port=CO", {"COM3", "COM5"}, None),
            # After an opening quote, quoted for inside that quote.
            ("--port 'usb:Q", {odd_in_single}, None),
            ("--port \"usb:Q", {odd_in_double}, None),
            ("--port usb:'Q", {odd_in_single[4:]}, None),
            # The device folder named on the line, not the one in the environment.
            ("--device-dir 'other ports' --port C", {"COM7"}, None),
            ("--device-dir=other\\ ports --json --port ",
             {"COM7", "usb", "usb:A1B2C3D4", odd_escaped, latin1_escaped}, None),
            ("--wait --port COM3 --port ",
             {"COM3", "COM5", unnumbered, "usb", "usb:A1B2C3D4", odd_escaped, latin1_escaped}, None),
            ("--hist", {"--history"}, None),
            ("--", None, {"--port", "--list-ports", "--json", "--device-dir", "--history", "--version",
                          "--help", "--wait", "--settle", "--expect-sha256", "--yes", "--quiet", "--verbose"}),
            ("--history ", {"5", "10", "20", "50", "100"}, None),
            ("--port COM3 ima", {"image 1.bin", "images"}, None),
            ("--port COM3 image\\ ", {"image 1.bin"}, None),
            ("--device-dir im", {"images"}, None),
            ("--expect-sha256 ", set(), None),
        ]
        # A Tab only looks: it opens none of the ports it offers. The same
        # ports opened by a plain --list-ports show that the watch sees opens.
        ports = [os.path.realpath(os.path.join(devices, name)) for name in ("com3", "com5")] + [unnumbered]
        watch = OpenWatch(ports)
        if watch.watched != len(ports):
            failures.append(f"cannot watch the opens of {ports}")
        replies = bash(COMPLETE, COMPLETION, "flash-firmware-cli --port ", cwd=work, env=env)
        if watch.opens() != 0:
            failures.append("Tab after --port opened a port")
        if not replies:
            failures.append("Tab after --port offered nothing")
        subprocess.run([os.path.join(BIN_DIR, "flash-firmware-cli"), "--list-ports", "--json"], env=env, capture_output=True, timeout=60)
        if watch.opens() == 0:
            failures.append("the open watch saw --list-ports open nothing")
        watch.close()

        for typed, expected, some in table:
            line = "flash-firmware-cli " + typed
            replies = bash(COMPLETE, COMPLETION, line, cwd=work, env=env).split("\0")[:-1]
            if expected is not None and set(replies) != expected:
                failures.append(f"{line!r}: {sorted(replies)}, not {sorted(expected)}")
            if some is not None and not some <= set(replies):
                failures.append(f"{line!r}: {sorted(replies)} lacks {sorted(some - set(replies))}")

        # Each reply, as bash puts it on the command line (with the closing
        # quote), gives the program the chip's own name.
        for completed in [odd_escaped, f"'{odd_in_single}'", f'"{odd_in_double}"',
                          f"usb:'{odd_in_single[4:]}'"]:
            given = bash('eval "set -- --port $1"; printf "%s" "$2"', completed, cwd=work, env=env)
            if given != "usb:" + ODD_SERIAL:
                failures.append(f"--port {completed} on a command line is {given!r}")
        # The chip whose serial number is not UTF-8: the program gets the
        # form it lists, which it reads back to those bytes.
        given = bash('eval "set -- --port $1"; printf "%s" "$2"', latin1_escaped, cwd=work, env=env)
        if given != "usb:" + LATIN1_LISTED:
            failures.append(f"--port {latin1_escaped} on a command line is {given!r}")

    for fd in keep:
        os.close(fd)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("bash completion checked")


if __name__ == "__main__":
    main()
