#!/usr/bin/env python3
"""The Windows programs under Wine, on this Linux machine.

    tests/windows/wine_tests.py --folder build-windows/FlashFirmware \\
        --usb-sim build-windows/usb-sim/ftd2xx.dll [--qt-tests build-windows/QtTests] [--setup SETUP.exe] \\
        [--screenshot docs/windows-window.png] [--keep]

scripts/windows.sh --test runs it. Everything happens in a temporary folder
of its own: a Wine prefix (WINEPREFIX), the image, a copy of the program
folder with the simulated FTDI library (ftd2xx.dll) beside the programs.

Wine maps the machine's serial devices (the machine's own
console, among them) to COM names by itself. So before any Windows program
starts:
  - the tests run in a private mount namespace where they can (unshare; as
    root, or in a user namespace as anyone else) with a /dev of their own
    that holds no serial device, only a new pseudo-terminal instance;
  - in any case Wine's port table (HKLM\\Software\\Wine\\Ports) in the
    test's own prefix sets COM1 to a pseudo-terminal the test made and
    takes every other name Wine could hand a device (the value "" for
    COM2 to COM255);
  - and, Wine's server started once for the whole run, the prefix's
    dosdevices/com* links are replaced by com1 alone and checked before
    every case: COM1 must lead to that pseudo-terminal and no other COM
    name may exist. Otherwise nothing runs.

First, with --qt-tests FOLDER (scripts/windows.sh gathers build-windows/QtTests),
each Qt Test program built for Windows (tst_*.exe there) runs under Wine in
the same prefix and private /dev, its port table giving COM1 and COM2 to the
two lines of a null modem (see NullModem, which the link contract table's
serial rows use as their line and its far end), on Qt's offscreen platform,
its log written to a file; one line each, PASS with Qt Test's totals or
FAIL with what failed. A program passes when it ends with status 0 and
totals of no failure.

Then the cases (one table for the command line, then the window, the fleet and the installer):
  - COM1: the whole image arrives byte for byte on the pseudo-terminal,
    whose line reads 19200 baud, 8 data bits, no parity, 2 stop bits; the
    flash history under %LOCALAPPDATA%\\FlashFirmware gets the row.
  - COM1: Ctrl+C (SIGINT to the Wine process, which Wine hands to the
    program's console control handler) stops the transfer: exit status 6.
  - COM7, which is not there: exit status 4, and the message names COM7.
  - COM1 held by another program: the message says the port is in use.
    Wine keeps no share modes for devices, so a second Windows program
    would open a port that a first one holds; the holder is therefore a
    Linux program with the pseudo-terminal in exclusive mode (TIOCEXCL),
    which Wine reports to the program as Windows does a held port. Root
    may open such a terminal all the same, so as root the Wine server and
    the program run without CAP_SYS_ADMIN for that case.
  - USB with the simulated ftd2xx.dll beside the program: the whole image;
    a write that fails ("USB Error!", status 5); Stop with Ctrl+C. Without
    it: FTDI's D2XX driver is said to be missing, with no word of libftdi.
  - An image named C:\\Downloads\\QVX-1.08.bin with QVX-1.08.bin.sha256
    beside it naming it by its bare name (flashed), or by its whole path in
    other letters (a dry run): the checksum file is the image's.
  - COM12 (the pseudo-terminal under that name in Wine's port table, COM1
    hidden instead): listed by --list-ports, flashed whole, and opened by a
    dry run named \\\\.\\COM12; --help says that every COM name up to COM255
    is taken.
  - COM1 with the file fw\uff11.bin (a fullwidth one, outside the ANSI code
    page) beside fw1.bin, another file that the ANSI command line's "best
    fit" names: fw\uff11.bin's bytes arrive and its name is recorded.
  - --help describes Windows (COM names, %LOCALAPPDATA%, Ctrl+C, the
    console) and names nothing of Linux (/dev, --device-dir, SIGHUP).
  - A German console (code page 850, which Wine gives a program one of
    whose standard handles is a terminal) with the output in a pipe: the
    help is in code page 850; --json is UTF-8 all the same.
  - The window: its PE subsystem is the GUI's (the command line's the
    console's); --version and --help answer into the outputs given; started
    from cmd on a terminal with a file, it opens and writes nothing there.
  - COM1: the session ends during a transfer (wineboot --end-session, as a
    log-off or a shutdown): the transfer is stopped and its row recorded.
  - A history held open by another Windows program (hold_file.exe: read
    access, sharing read only, as a spreadsheet keeps a file): two flashes
    finish, each says once that the history waits, and both rows are in the
    database once the holder lets go and the next program reads it.
  - The window on Xvfb (driven with xdotool): UI Automation, asked from
    another process as a screen reader asks, describes it as a window of
    that caption served by Qt; "Serial Port:" (clicked: every start
    opens with "USB Port"), COM1, Send (Ctrl+S)
    with the file named on its command line; the whole image arrives and
    the history records the transfer as finished; the screenshot of the
    window with its finish report is saved.
  - The fleet: a row waiting in the station's history.sqlite goes from
    flash-firmware-cli.exe (a flash over the simulated USB machine, with
    FLASH_FIRMWARE_FLEET set) to a Linux PostgreSQL over TCP on
    127.0.0.1, once, and is marked shipped.
  - The installer installs silently for the user alone and the installed
    command-line program starts.
  - The uninstaller removes the program and the window's settings in the
    registry, and leaves the flash history.
"""

import argparse
import fcntl
import glob
import hashlib
import os
import shutil
import select
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import termios
import threading
import time

IMAGE_SIZE = 262404
INSIDE_MARK = "FLASH_WINE_TESTS_PRIVATE_DEV"
WINDOW_CAPTION = "Quivex - Flash Firmware"
WINE64 = shutil.which("wine64") or "/usr/lib/wine/wine64"
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
# The COM names Wine hands out to the devices it finds are the ones its port
# table leaves free, up to COM256; the table can take COM1 to COM255 (Wine
# skips a COM256 there), so a device found still gets COM256, whose link
# the test removes.
WINE_PORT_NAMES = 255


def say(text):
    print(f"wine_tests: {text}", flush=True)


class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)


# --- The private /dev -------------------------------------------------------

def run_in_private_namespace(argv):
    """Runs this script again in a mount namespace of its own; returns its
    exit status, or None when the system allows no namespace here."""
    if os.geteuid() == 0:
        unshare = ["unshare", "--mount", "--propagation", "private"]
    else:
        unshare = ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"]
    probe = subprocess.run(unshare + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        say(f"no private mount namespace here ({probe.stderr.strip()}); the port table alone keeps "
            "Wine off the machine's serial devices")
        return None
    env = dict(os.environ, **{INSIDE_MARK: "1"})
    return subprocess.run(unshare + [sys.executable, os.path.abspath(__file__)] + argv, env=env).returncode


def make_private_dev(work):
    """A fresh /dev in this mount namespace: the harmless nodes bound from
    the real one, a new pseudo-terminal instance, no serial device."""
    def mount(*args):
        subprocess.run(["mount", *args], check=True)

    real = os.path.join(work, "real-dev")
    os.mkdir(real)
    # Recursive: in a user namespace the mounts below /dev come along
    # locked to it, and a bind without them is refused.
    mount("--rbind", "/dev", real)
    mount("-t", "tmpfs", "-o", "mode=755,size=1m", "flash-wine-dev", "/dev")
    for name in ("null", "zero", "full", "random", "urandom", "tty"):
        open(f"/dev/{name}", "w").close()
        mount("--bind", f"{real}/{name}", f"/dev/{name}")
    subprocess.run(["umount", "-l", real], check=True)
    os.mkdir("/dev/pts")
    mount("-t", "devpts", "-o", "newinstance,ptmxmode=0666,mode=620", "devpts", "/dev/pts")
    os.symlink("pts/ptmx", "/dev/ptmx")
    os.mkdir("/dev/shm")
    mount("-t", "tmpfs", "-o", "mode=1777", "shm", "/dev/shm")
    os.symlink("/proc/self/fd", "/dev/fd")
    for number, name in enumerate(("stdin", "stdout", "stderr")):
        os.symlink(f"/proc/self/fd/{number}", f"/dev/{name}")
    serial = [n for n in os.listdir("/dev") if n.startswith(("ttyS", "ttyUSB", "ttyACM"))]
    check(not serial, f"the private /dev still holds serial devices: {serial}")


# --- Wine ---------------------------------------------------------------------

class Wine:
    def __init__(self, work):
        self.prefix = os.path.join(work, "prefix")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("WINE", "DISPLAY", "WAYLAND", "QT_", "FTSIM_", "FLASH_FIRMWARE_"))}
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                        LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.com1 = None
        self.more = {}

    def run(self, args, timeout=120, **kwargs):
        return subprocess.run([WINE64, *args], env=self.env, timeout=timeout, **kwargs)

    def boot(self):
        started = time.monotonic()
        result = self.run(["wineboot", "-i"], timeout=300, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)
        check(result.returncode == 0, f"wineboot failed: {result.stdout}")
        self.wait_server()
        say(f"Wine prefix {self.prefix} made in {time.monotonic() - started:.1f} s")

    def wait_server(self):
        subprocess.run([WINESERVER, "-w"], env=self.env, timeout=60)

    def kill_server(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, timeout=60, stderr=subprocess.DEVNULL)

    def set_ports(self, com1, name="COM1", more=None):
        """Wine's port table: `name` (COM1, or another COM name a case
        needs) is the pseudo-terminal `com1`, the names of `more` (COM name:
        path) the lines of the null modem beside it, and every other name is
        taken and hidden, so that none is left to hand to a serial device of
        the machine should Wine see one (the private /dev has none). A hidden
        name opens, but refuses every serial call: the program finds no
        port there."""
        self.com1 = com1
        self.com_name = name
        self.more = dict(more or {})
        mapped = {name, *self.more}
        self.hidden = [f"COM{n}" for n in range(1, WINE_PORT_NAMES + 1) if f"COM{n}" not in mapped]
        lines = ["Windows Registry Editor Version 5.00", "", "[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]"]
        lines.append(f'"{name}"="{com1}"')
        lines += [f'"{other}"="{path}"' for other, path in self.more.items()]
        lines += [f'"{name}"=""' for name in self.hidden]
        reg = os.path.join(os.path.dirname(self.prefix), "ports.reg")
        with open(reg, "w", encoding="utf-16") as f:
            f.write("\r\n".join(lines) + "\r\n")
        result = self.run(["regedit", "/S", windows_path(reg)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)
        check(result.returncode == 0, f"regedit could not write the port table: {result.stdout}")
        self.restart()

    def restart(self, env=None, prefix=()):
        """Starts Wine's server afresh and for good (its serial driver reads
        the port table then), and leaves com1 as the only COM link. The
        server opens the devices: `prefix` runs it under another command."""
        self.kill_server()
        subprocess.run([*prefix, WINESERVER, "-p"], env=self.env, timeout=60)
        subprocess.run([*prefix, WINE64, "cmd", "/c", "exit"], env=env or self.env, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        dosdevices = os.path.join(self.prefix, "dosdevices")
        for link in glob.glob(os.path.join(dosdevices, "com*")):
            os.unlink(link)
        os.symlink(self.com1, os.path.join(dosdevices, self.com_name.lower()))
        for other, path in self.more.items():
            os.symlink(path, os.path.join(dosdevices, other.lower()))
        self.check_ports()

    def check_ports(self, quiet=False):
        """Refuses to go on unless COM1 (or the name set instead) is the
        test's pseudo-terminal and no other COM name exists, in the links
        and in the table."""
        dosdevices = os.path.join(self.prefix, "dosdevices")
        links = {os.path.basename(p): os.readlink(p) for p in glob.glob(os.path.join(dosdevices, "com*"))}
        own = self.com_name.lower()
        expected = {own: self.com1, **{other.lower(): path for other, path in self.more.items()}}
        check(links == expected, f"Wine's COM names are not the test's alone: {links} (expected {expected})")
        for target in links.values():
            check(not os.path.realpath(target).startswith(("/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM")),
                  f"a COM name leads to a serial device of the machine: {target}")
        with open(os.path.join(self.prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
            table = f.read().split("[Software\\\\Wine\\\\Ports]", 1)
        check(len(table) == 2, "Wine's port table is missing from system.reg")
        section = table[1].split("\n[", 1)[0]
        for name, path in {self.com_name: self.com1, **self.more}.items():
            check(f'"{name}"="{path}"' in section, f"Wine's port table does not set {name} to {path}")
        missing = [name for name in self.hidden if f'"{name}"=""' not in section]
        check(len(self.hidden) == WINE_PORT_NAMES - 1 - len(self.more) and not missing,
              f"Wine's port table leaves COM names free for the machine's serial devices: {missing}")
        if not quiet:
            say(f"Wine's {self.com_name} is {self.com1}; "
                + "".join(f"{other} is {path}; " for other, path in self.more.items())
                + f"every other name up to COM{WINE_PORT_NAMES} is taken and hidden in its port table; "
                + "no other COM link exists")


def without_sys_admin():
    """A command prefix under which root, too, is refused a terminal held in
    exclusive mode (CAP_SYS_ADMIN would let it in); nothing for others."""
    return ["setpriv", "--bounding-set", "-sys_admin"] if os.geteuid() == 0 else []


def windows_path(path):
    """The path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# --- The pseudo-terminal behind COM1 -----------------------------------------

class Com1:
    """A pseudo-terminal: the test reads what the program writes to COM1
    and the line settings the program gave it."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.received = bytearray()
        self.settings = None
        self.rate = None  # bytes a second the reader takes; None: all
        self.lock = threading.Lock()
        self.stopping = False
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def start(self, rate=None):
        with self.lock:
            self.received = bytearray()
            self.settings = None
            self.rate = rate

    def read(self):
        import select
        while not self.stopping:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if not ready:
                continue
            with self.lock:
                rate = self.rate
            try:
                data = os.read(self.master, 4096 if rate is None else max(1, rate // 20))
            except OSError:
                time.sleep(0.05)
                continue
            with self.lock:
                if self.settings is None:
                    self.settings = termios.tcgetattr(self.slave)
                self.received += data
            if rate is not None:
                time.sleep(0.05)

    def count(self):
        with self.lock:
            return len(self.received)

    def bytes(self):
        with self.lock:
            return bytes(self.received)

    def settle(self, timeout=10):
        """Waits until the bytes the program put out are all read."""
        deadline = time.monotonic() + timeout
        last = -1
        while time.monotonic() < deadline and self.count() != last:
            last = self.count()
            time.sleep(0.3)

    def line(self):
        """The line settings as seen when the first byte came."""
        with self.lock:
            settings = self.settings
        if settings is None:
            return "no bytes came"
        iflag, oflag, cflag, lflag, ispeed, ospeed, cc = settings
        speeds = {v: k[1:] for k, v in vars(termios).items() if k.startswith("B") and k[1:].isdigit()}
        size = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}[cflag & termios.CSIZE]
        parity = "none" if not cflag & termios.PARENB else ("odd" if cflag & termios.PARODD else "even")
        stop = 2 if cflag & termios.CSTOPB else 1
        return f"{speeds.get(ospeed, ospeed)} baud, {size} data bits, parity {parity}, {stop} stop bits"


# --- The null modem behind COM1 and COM2 -------------------------------------

class NullModem:
    """COM1 and COM2 joined as by a null-modem cable, for the Qt Test
    programs that hold the far end of a line themselves (a Windows program
    cannot reach a pseudo-terminal's master side): two pseudo-terminals
    whose masters this relays both ways, reading one side only while the
    bytes for the other (at most BUFFER) have not filled up, so that a far
    end that stops reading stalls the line. Wine's COM1 and COM2 lead to
    links in the null modem's folder that point at the two lines.

    The program asks for what a line's far end does through files in
    `requests`: "fresh" (two new lines, with nothing in them), "hang-up"
    (COM1's line is hung up: its master closed), "let-go" (no process but
    this one and its own keep COM1's line open, within a few seconds). Each is removed once
    done; when it could not be done, NAME.failed says why first."""

    BUFFER = 4096
    REQUESTS = ("fresh", "hang-up", "let-go")

    def __init__(self, work):
        self.folder = os.path.join(work, "null-modem")
        self.requests = os.path.join(self.folder, "requests")
        os.makedirs(self.requests)
        self.links = {"COM1": os.path.join(self.folder, "com1"), "COM2": os.path.join(self.folder, "com2")}
        # Per side (0: COM1, 1: COM2): the master, the slave this holds
        # (so that the line's settings stay), its path; None once hung up.
        self.lines = [None, None]
        # Bytes read from a side's master, for the other side.
        self.buffers = [bytearray(), bytearray()]
        self.served = {name: 0 for name in self.REQUESTS}
        self.stopping = False
        self.fresh()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def close(self, side):
        if self.lines[side]:
            master, slave, _, keeper = self.lines[side]
            os.close(master)
            os.close(slave)
            keeper.kill()
            keeper.wait()
            self.lines[side] = None

    def fresh(self):
        import tty
        for side, name in enumerate(("COM1", "COM2")):
            self.close(side)
            master, slave = os.openpty()
            tty.setraw(slave)
            os.set_blocking(master, False)
            path = os.ttyname(slave)
            # The line is the controlling terminal of a session of the
            # test's own: Wine's server, a session leader, would otherwise
            # take the first line it opens as its own, and a hang-up would
            # send it SIGHUP (on which it dumps all its objects).
            keeper = subprocess.Popen(["sh", "-c", 'exec sleep 100000 <>"$1"', "sh", path], start_new_session=True,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.lines[side] = (master, slave, path, keeper)
            deadline = time.monotonic() + 10
            while not self.holds(keeper.pid, path):
                check(keeper.poll() is None and time.monotonic() < deadline,
                      f"no session of the test's own took {path} as its terminal")
                time.sleep(0.01)
            new = self.links[name] + ".new"
            os.symlink(path, new)
            os.replace(new, self.links[name])
            self.buffers[side] = bytearray()

    def hang_up(self):
        check(self.lines[0] is not None, "COM1's line is hung up already")
        self.close(0)
        self.buffers[1] = bytearray()

    @staticmethod
    def holds(pid, path):
        """Whether process `pid` holds the terminal `path` open: the same
        file, not a namesake in another process's /dev (other tests'
        private ones)."""
        try:
            wanted = os.stat(path)
            folder = f"/proc/{pid}/fd"
            for fd in os.listdir(folder):
                try:
                    found = os.stat(f"{folder}/{fd}")
                except OSError:
                    continue
                if (found.st_dev, found.st_ino) == (wanted.st_dev, wanted.st_ino):
                    return True
        except OSError:
            pass
        return False

    def holders(self, path):
        """The processes but this one and its keepers of the lines that hold
        `path` open."""
        found = []
        own = {os.getpid(), *(line[3].pid for line in self.lines if line)}
        for pid in filter(str.isdigit, os.listdir("/proc")):
            if int(pid) in own:
                continue
            if self.holds(pid, path):
                try:
                    with open(f"/proc/{pid}/comm") as f:
                        found.append(f"{f.read().strip()} ({pid})")
                except OSError:
                    found.append(pid)
        return found

    def let_go(self):
        check(self.lines[0] is not None, "COM1's line is hung up")
        path = self.lines[0][2]
        deadline = time.monotonic() + 5
        while True:
            held = self.holders(path)
            if not held:
                return
            check(time.monotonic() < deadline, f"COM1's line {path} is still held by {', '.join(held)}")
            time.sleep(0.05)

    def answer(self):
        for name in self.REQUESTS:
            request = os.path.join(self.requests, name)
            if not os.path.exists(request):
                continue
            try:
                {"fresh": self.fresh, "hang-up": self.hang_up, "let-go": self.let_go}[name]()
            except (Failure, OSError) as error:
                with open(request + ".failed", "w") as f:
                    f.write(str(error))
            self.served[name] += 1
            os.unlink(request)

    def serve(self):
        while not self.stopping:
            masters = [line[0] if line else None for line in self.lines]
            readers = [m for side, m in enumerate(masters)
                       if m is not None and len(self.buffers[side]) < self.BUFFER]
            writers = [masters[1 - side] for side in (0, 1) if self.buffers[side] and masters[1 - side] is not None]
            readable, writable, _ = select.select(readers, writers, [], 0.02)
            for side, master in enumerate(masters):
                if master in readable:
                    try:
                        self.buffers[side] += os.read(master, self.BUFFER - len(self.buffers[side]))
                    except (BlockingIOError, OSError):
                        pass
                if master is not None and master in writable:
                    waiting = self.buffers[1 - side]
                    try:
                        del waiting[:os.write(master, bytes(waiting))]
                    except (BlockingIOError, OSError):
                        time.sleep(0.005)
            # Bytes for a line hung up go nowhere.
            for side in (0, 1):
                if masters[1 - side] is None:
                    self.buffers[side].clear()
            self.answer()

    def stop(self):
        self.stopping = True
        self.thread.join(timeout=10)
        self.close(0)
        self.close(1)


# --- The cases ----------------------------------------------------------------

class Case:
    """`com`: the COM name the pseudo-terminal has in Wine's port table;
    `file`: the image as the case names it, a C:\\ path (else the test's
    image on Z:); `sums`: a checksum file beside it naming it so;
    `options`: given before --port PORT FILE; `command`: the arguments in
    place of all that; `no_driver`: no ftd2xx.dll beside the program;
    `absent`: texts the output must not hold."""

    def __init__(self, name, port, status, text, env=None, rate=None, interrupt=False, holder=False,
                 whole=False, usb=False, com="COM1", file=None, sums=None, options=(), command=None,
                 no_driver=False, absent=()):
        self.name, self.port, self.status, self.text = name, port, status, text
        self.env, self.rate, self.interrupt, self.holder = env or {}, rate, interrupt, holder
        self.whole, self.usb = whole, usb
        self.com, self.file, self.sums, self.options, self.command = com, file, sums, options, command
        self.no_driver, self.absent = no_driver, absent


CLI_CASES = [
    Case("COM1: the whole image", "COM1", 0, "Finished in", whole=True),
    Case("COM1: Stop with Ctrl+C", "COM1", 6, "Aborted by User!", rate=8000, interrupt=True),
    Case("COM7, which is not there", "COM7", 4, "COM7"),
    Case("COM1 held by another program", "COM1", 4, "in use by another program", holder=True),
    Case("USB: the whole image", "usb", 0, "Finished in", whole=True, usb=True),
    Case("USB: a write that fails", "usb", 5, "USB Error!", env={"FTSIM_FAIL": "FT_Write@3"}, usb=True),
    Case("USB: Stop with Ctrl+C", "usb", 6, "Aborted by User!", env={"FTSIM_STALL": "3:3"}, interrupt=True,
         usb=True),
    Case("USB without FTDI's D2XX driver installed", "usb", 4, "FTDI's D2XX driver is not installed", usb=True,
         no_driver=True, absent=("libftdi", "Windows error 126")),
    Case("a checksum file beside an image named with backslashes and a drive", "COM1", 0, "The SHA-256 matches",
         whole=True, file="C:\\Downloads\\QVX-1.08.bin", sums="QVX-1.08.bin"),
    Case("a checksum file naming the image by its whole path, in other letters", "COM1", 0, "The SHA-256 matches",
         file="C:\\Downloads\\QVX-1.08.bin", sums="c:\\downloads\\qvx-1.08.BIN",
         options=["--dry-run"]),
    Case("--help: every COM name up to COM255, the window's up to COM9", "COM1", 0,
         "COMn is Windows' own COM port of that name, from COM1 to COM255", command=["--help"],
         absent=("/dev/comN",)),
    Case("COM12: listed by --list-ports", "COM12", 0, "COM12  ", com="COM12", command=["--list-ports"]),
    Case("COM12: the whole image", "COM12", 0, "Finished in", whole=True, com="COM12"),
    Case("\\\\.\\COM12: a dry run opens it", "\\\\.\\COM12", 0, "Dry run: nothing was sent.", com="COM12",
         options=["--dry-run"]),
]


class Tests:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.wine = Wine(work)
        self.com1 = Com1()
        self.image = os.path.join(work, "image.bin")
        with open(self.image, "wb") as f:
            f.write(os.urandom(IMAGE_SIZE))
        with open(self.image, "rb") as f:
            self.image_bytes = f.read()
        self.sha256 = hashlib.sha256(self.image_bytes).hexdigest()
        # A copy of the program folder, with the simulated driver library
        # beside the programs, where the program looks first.
        self.folder = os.path.join(work, "FlashFirmware")
        shutil.copytree(args.folder, self.folder)
        shutil.copy(args.usb_sim, os.path.join(self.folder, "ftd2xx.dll"))
        self.usb_received = os.path.join(work, "usb-received.bin")
        self.usb_log = os.path.join(work, "usb-calls.log")
        self.results = []

    def history_file(self):
        found = glob.glob(os.path.join(self.wine.prefix, "drive_c", "users", "*", "AppData", "Local",
                                       "FlashFirmware", "history.sqlite"))
        return found[0] if found else None

    def history(self):
        """The rows of the flash history's database, oldest first, read by Python's sqlite3."""
        database = self.history_file()
        if not database:
            return []
        db = sqlite3.connect(f"file:{database}?mode=ro", uri=True, timeout=10)
        try:
            cursor = db.execute("SELECT * FROM flashes ORDER BY local_id")
            names = [d[0] for d in cursor.description]
            return [{name: ("" if value is None else str(value)) for name, value in zip(names, row)}
                    for row in cursor]
        finally:
            db.close()

    def held_history(self):
        """Two flashes while another Windows program holds the history open as a
        spreadsheet holds a file (read, sharing read only): both finish, the
        trouble is said, and both rows are in once the holder lets go."""
        if self.history_file() is None:
            # A history to hold, as the earlier cases leave one.
            self.com1.start()
            subprocess.run([WINE64, os.path.join(self.folder, "flash-firmware-cli.exe"), "--port", "COM1",
                            windows_path(self.image)], env=self.wine.env, timeout=240, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            self.com1.settle()
        database = self.history_file()
        check(database is not None, "no flash history to hold: a flash wrote none")
        before = len(self.history())
        holder = subprocess.Popen([WINE64, self.args.file_holder, windows_path(database)], env=self.wine.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            ready, _, _ = select.select([holder.stdout], [], [], 60)
            check(bool(ready), "the holder said nothing within 60 s")
            said = holder.stdout.readline().decode(errors="replace").strip()
            check(said == "held", f"the holder could not open the history: {said!r}")
            for attempt in range(2):
                self.com1.start()
                # The output goes to a file, not a pipe: a Wine process that
                # the flash starts (the desktop's explorer.exe, when the
                # server has none yet) may inherit a pipe and keep it open
                # long after the flash ended.
                said = os.path.join(self.work, f"held-history-flash-{attempt + 1}.txt")
                with open(said, "wb") as out:
                    process = subprocess.Popen([WINE64, os.path.join(self.folder, "flash-firmware-cli.exe"),
                                                "--port", "COM1", windows_path(self.image)], env=self.wine.env,
                                               stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
                    ended = True
                    try:
                        process.wait(timeout=120)
                    except subprocess.TimeoutExpired:
                        ended = False
                        process.kill()
                        process.wait()
                with open(said, "rb") as f:
                    output = f.read().decode("utf-8", errors="replace")
                check(ended, f"flash {attempt + 1} did not end within 120 s; it said:\n{output}")
                self.com1.settle()
                check(process.returncode == 0, f"flash {attempt + 1}: exit status {process.returncode}:\n{output}")
                check(self.com1.bytes() == self.image_bytes, f"flash {attempt + 1}: COM1 did not get the image")
                check(output.count("flash history") == 1, f"flash {attempt + 1}: the held history is not said once:\n{output}")
            check(len(self.history()) == before, "rows went into a history another program held")
        finally:
            if holder.poll() is None:
                holder.communicate(b"\n", timeout=30)
        # The rows waited; the next program that reads the history puts them in.
        process = subprocess.run([WINE64, os.path.join(self.folder, "flash-firmware-cli.exe"), "--history", "2"],
                                 env=self.wine.env, timeout=120, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL)
        rows = self.history()[before:]
        check(len(rows) == 2 and all(r.get("ending") == "finished" and r.get("sha256") == self.sha256 for r in rows),
              f"after the holder let go the history has {len(rows)} new rows, not both flashes: {rows}\n"
              + process.stdout.decode("utf-8", errors="replace"))
        return f"{len(rows)} rows arrived"

    def use_com(self, name):
        """Gives the pseudo-terminal the COM name `name` in Wine's port
        table, when it has another (or the null modem has the table)."""
        if self.wine.com_name != name or self.wine.com1 != self.com1.path or self.wine.more:
            self.wine.set_ports(self.com1.path, name)

    def drive_c(self, path):
        """Where the prefix keeps C:\\`path`."""
        check(path.startswith("C:\\"), f"not a C: path: {path}")
        return os.path.join(self.wine.prefix, "drive_c", *path[3:].split("\\"))

    def cli(self, case):
        env = dict(self.wine.env, **case.env)
        env.update(FTSIM_RECEIVED=windows_path(self.usb_received), FTSIM_LOG=windows_path(self.usb_log))
        self.use_com(case.com)
        self.com1.start(case.rate)
        if os.path.exists(self.usb_received):
            os.unlink(self.usb_received)
        image = windows_path(self.image)
        made = []
        if case.file:
            image = case.file
            made.append(self.drive_c(case.file))
            os.makedirs(os.path.dirname(made[-1]), exist_ok=True)
            shutil.copy(self.image, made[-1])
        if case.sums:
            made.append(self.drive_c(image) + ".sha256")
            with open(made[-1], "w", newline="") as f:
                f.write(f"{self.sha256} *{case.sums}\r\n")
        driver = os.path.join(self.folder, "ftd2xx.dll")
        if case.no_driver:
            os.rename(driver, driver + ".away")
        arguments = [*case.options, "--port", case.port, image] if case.command is None else case.command
        program = [WINE64, os.path.join(self.folder, "flash-firmware-cli.exe"), *arguments]
        if case.holder:
            program = without_sys_admin() + program
            self.wine.restart(prefix=without_sys_admin())
            fcntl.ioctl(self.com1.slave, termios.TIOCEXCL)
        started = time.monotonic()
        process = subprocess.Popen(program, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        try:
            if case.interrupt:
                sent = self.usb_received if case.usb else None
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline and process.poll() is None:
                    arrived = (os.path.getsize(sent) if sent and os.path.exists(sent) else 0) if case.usb \
                        else self.com1.count()
                    if arrived > 0:
                        break
                    time.sleep(0.05)
                time.sleep(0.5)
                check(process.poll() is None, "the program ended before Ctrl+C could be given")
                process.send_signal(signal.SIGINT)
            output, _ = process.communicate(timeout=240)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            if case.holder:
                fcntl.ioctl(self.com1.slave, termios.TIOCNXCL)
                self.wine.restart()
            if case.no_driver:
                os.rename(driver + ".away", driver)
            for path in made:
                os.unlink(path)
        output = output.decode("utf-8", errors="replace")
        seconds = time.monotonic() - started
        self.com1.settle()
        check(not case.holder or self.com1.count() == 0, "bytes reached COM1 while another program held it")
        check(process.returncode == case.status,
              f"exit status {process.returncode}, expected {case.status}; output:\n{output}")
        check(case.text in output, f"the output does not say \"{case.text}\":\n{output}")
        for text in case.absent:
            check(text not in output, f"the output says \"{text}\":\n{output}")
        if case.whole and not case.usb:
            if self.com1.bytes() != self.image_bytes:
                with open(os.path.join(self.work, "com1-received.bin"), "wb") as f:
                    f.write(self.com1.bytes())
                raise Failure(f"{case.com} received {self.com1.count()} bytes that are not the image")
            line = self.com1.line()
            check(line == "19200 baud, 8 data bits, parity none, 2 stop bits", f"{case.com}'s line was {line}")
            rows = [r for r in self.history() if r.get("port") == case.com and r.get("ending") == "finished"]
            check(rows and rows[-1].get("sha256") == self.sha256,
                  f"the flash history has no finished row for {case.com} with the image's SHA-256: {self.history()}")
            # The file as the window shows it: absolute, '/' between folders.
            recorded = image.replace("\\", "/")
            check(rows[-1].get("file") == recorded,
                  f"the flash history records the file as {rows[-1].get('file')!r}, not {recorded!r}")
        if case.whole and case.usb:
            with open(self.usb_received, "rb") as f:
                check(f.read() == self.image_bytes, "the simulated USB machine did not receive the image")
        if case.interrupt:
            got = os.path.getsize(self.usb_received) if case.usb else self.com1.count()
            check(0 < got < IMAGE_SIZE, f"{got} bytes arrived after Ctrl+C, expected some but not all")
        return f"{seconds:.1f} s"

    def window(self):
        xvfb = None
        program = None
        display_pipe_r, display_pipe_w = os.pipe()
        try:
            xvfb_log = open(os.path.join(self.work, "xvfb.log"), "w")
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_pipe_w), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp", "-noreset"], pass_fds=(display_pipe_w,),
                                    stdout=xvfb_log, stderr=xvfb_log)
            os.close(display_pipe_w)
            # Xvfb writes the number, then a line end, and ends when it
            # cannot: the pipe stays open until Xvfb is done.
            display = b""
            while not display.endswith(b"\n"):
                chunk = os.read(display_pipe_r, 32)
                if not chunk:
                    break
                display += chunk
            display = display.decode().strip()
            check(display, "Xvfb did not start")
            say(f"Xvfb display :{display}")
            env = dict(self.wine.env, DISPLAY=f":{display}")
            # Wine's desktop process, which shows every window, took no
            # display when the command-line cases started it: start over.
            self.use_com("COM1")
            self.wine.restart(env)
            self.com1.start()
            history_before = len(self.history())
            started = time.monotonic()
            program = subprocess.Popen([WINE64, os.path.join(self.folder, "flash-firmware.exe"),
                                        windows_path(self.image)], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT)
            window = self.find_window(env, WINDOW_CAPTION, 60)
            if not window:
                names = subprocess.run(["xdotool", "search", "--name", ".", "getwindowname", "%@"], env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
                program.kill()
                try:
                    output = program.communicate(timeout=30)[0].decode("utf-8", errors="replace")
                except subprocess.TimeoutExpired:
                    output = "(none: its output was still held open 30 s after it was ended)"
                ended = "" if xvfb.poll() is None else f"; Xvfb ended with status {xvfb.returncode}"
                raise Failure(f"no window \"{WINDOW_CAPTION}\" appeared within 60 s on :{display}{ended}; "
                              f"windows: {names.split()}; program output: {output}")

            def xdotool(*args):
                return subprocess.run(["xdotool", *args], env=env, check=True, timeout=20,
                                      stdout=subprocess.PIPE, text=True).stdout

            xdotool("windowfocus", "--sync", window)
            # A screen reader reaches the window through UI Automation, and
            # the program's own provider (Qt's) answers with its name.
            probe = subprocess.run([WINE64, self.args.uia_probe, WINDOW_CAPTION], env=env, timeout=60,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            check(probe.returncode == 0 and probe.stdout.split("\n")[0] == f"50032\t{WINDOW_CAPTION}\tQt",
                  f"UI Automation did not describe the window as Qt's window \"{WINDOW_CAPTION}\": "
                  f"status {probe.returncode}, {probe.stdout!r}")
            # Every start opens with "USB Port": click "Serial Port:", 51 to
            # 68 pixels below the top of the client area, which is the
            # bottom 229 pixels of the window (the menu bar is above it).
            height = int(xdotool("getwindowgeometry", "--shell", window).split("HEIGHT=")[1].split()[0])
            xdotool("mousemove", "--window", window, "30", str(height - 229 + 59), "click", "1")
            # COM1, the only port, is chosen once the first scan has found
            # it. Before that, Send says that no port is chosen: close the
            # message, try again.
            for attempt in range(8):
                time.sleep(1.5)
                xdotool("key", "--delay", "50", "ctrl+s")
                time.sleep(1.5)
                if self.com1.count() > 0:
                    break
                message = self.find_window(env, "QVX - Flash Firmware", 1)
                if message:
                    xdotool("windowfocus", "--sync", message)
                    xdotool("key", "Return")
                    xdotool("windowfocus", "--sync", window)
            if self.com1.count() == 0:
                shot = os.path.join(self.work, "window-failed.png")
                subprocess.run(["import", "-window", "root", "png:" + shot], env=env, timeout=30)
                raise Failure(f"Send in the window sent nothing to COM1 after 8 tries (the screen: {shot})")
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline and program.poll() is None:
                rows = self.history()[history_before:]
                if any(r.get("ending") == "finished" for r in rows):
                    break
                time.sleep(0.5)
            rows = self.history()[history_before:]
            check(self.com1.bytes() == self.image_bytes,
                  f"COM1 received {self.com1.count()} bytes from the window, not the image")
            check(any(r.get("program") == "window" and r.get("port") == "COM1" and r.get("ending") == "finished"
                      and r.get("sha256") == self.sha256 for r in rows),
                  f"the history has no finished transfer from the window: {rows}")
            time.sleep(1)
            if self.args.screenshot:
                subprocess.run(["import", "-window", window, "-strip", "png:" + self.args.screenshot], env=env,
                               check=True, timeout=30)
                say(f"screenshot: {self.args.screenshot}")
            return f"{time.monotonic() - started:.1f} s"
        finally:
            if program and program.poll() is None:
                program.kill()
                program.wait()
            if xvfb:
                xvfb.terminate()
                xvfb.wait()
            os.close(display_pipe_r)

    def find_window(self, env, name, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            if found:
                return found[0]
            time.sleep(0.5)
        return None

    # --- Names, consoles and code pages ------------------------------------

    def last_row(self, port):
        """The newest row of the flash history for `port` (a dict of its
        columns), or None."""
        rows = [r for r in self.history() if r.get("port") == port]
        return rows[-1] if rows else None

    def run_cli(self, args, env=None, stdin=subprocess.DEVNULL, timeout=240):
        """flash-firmware-cli.exe with `args`; (status, standard output's
        bytes, standard error's bytes)."""
        result = subprocess.run([WINE64, os.path.join(self.folder, "flash-firmware-cli.exe"), *args],
                                env=dict(self.wine.env, **(env or {})), stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=timeout)
        return result.returncode, result.stdout, result.stderr

    def name_outside_code_page(self):
        """fw\uff11.bin (a fullwidth one, outside the ANSI code page 1252)
        beside fw1.bin, another file: the ANSI command line names the
        latter by "best fit"; the file named must be the one sent and
        recorded."""
        folder = os.path.join(self.work, "names")
        os.makedirs(folder, exist_ok=True)
        wanted = os.path.join(folder, "fw\uff11.bin")
        shutil.copy(self.image, wanted)
        with open(os.path.join(folder, "fw1.bin"), "wb") as f:
            f.write(os.urandom(IMAGE_SIZE))
        self.com1.start()
        status, out, err = self.run_cli(["--port", "COM1", windows_path(wanted)])
        self.com1.settle()
        output = (out + err).decode("utf-8", errors="replace")
        check(status == 0, f"exit status {status}, expected 0; output:\n{output}")
        check(self.com1.bytes() == self.image_bytes,
              f"COM1 received {self.com1.count()} bytes that are not fw\uff11.bin's"
              + (" but fw1.bin's" if self.com1.count() == IMAGE_SIZE else ""))
        row = self.last_row("COM1")
        recorded = windows_path(wanted).replace("\\", "/")
        check(row and row.get("file") == recorded and row.get("ending") == "finished",
              f"the history's last COM1 row is {row}, not a finished transfer of {recorded!r}")
        check("fw\uff11.bin" in output, f"the output does not name fw\uff11.bin:\n{output}")
        return "the file named was sent and recorded"

    def help_names_windows(self):
        """--help describes Windows: COM names, %LOCALAPPDATA%, Ctrl+C and
        the console; nothing of Linux."""
        status, out, err = self.run_cli(["--help"])
        text = out.decode("utf-8", errors="replace")
        check(status == 0, f"--help ended with status {status}: {err!r}")
        for linux in ("/dev", "ttyS", "by-path", "--device-dir", "~/.local", "XDG_STATE_HOME", "SIGHUP", "SIGTERM"):
            check(linux not in text, f"--help names {linux!r} on Windows:\n{text}")
        for windows in ("%LOCALAPPDATA%\\FlashFirmware", "Device Manager", "Ctrl+C", "console"):
            check(windows in text, f"--help does not name {windows!r}:\n{text}")
        return f"{len(text.splitlines())} lines"

    def pipe_in_console_code_page(self):
        """A German console (code page 850; Wine gives the program one when
        a standard handle is a terminal) with the output in a pipe: the
        text is in code page 850, as `more` or `type` read it; --json is
        UTF-8 all the same."""
        german = {"LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8"}
        master, slave = os.openpty()
        try:
            status, out, err = self.run_cli(["--help"], env=german, stdin=slave)
            check(status == 0, f"--help ended with status {status}: {err!r}")
            check("Prüfsummendatei" in out.decode("cp850", errors="replace"),
                  f"the German help in a pipe is not in code page 850: {out[:400]!r}")
            # A name outside code page 850 from the history (Wine would read
            # it from a command line in this test's German setting by a
            # narrower code page of its own, the system having no German
            # locale, so it is not given as an argument here).
            if not any("fw\uff11.bin" in (r.get("file") or "") for r in self.history()):
                self.name_outside_code_page()
            status, out, err = self.run_cli(["--history", "--json"], env=german, stdin=slave)
            check(status == 0 and "fw\uff11.bin".encode("utf-8") in out,
                  f"--json in a code-page-850 console is not UTF-8 (status {status}): {out[-400:]!r} {err[:400]!r}")
        finally:
            os.close(master)
            os.close(slave)
        return "help in code page 850, --json in UTF-8"

    def session_end_stops(self):
        """The session ends (log-off or shutdown: Wine's `wineboot
        --end-session` sends WM_QUERYENDSESSION and WM_ENDSESSION to every
        top-level window, then ends the program) during a transfer to COM1:
        the transfer is stopped and its row recorded before the program
        ends. (A console's close, CTRL_CLOSE_EVENT, is not driven here: the
        program runs without a console window to close. The console handler
        takes the same road: the event as SIGTERM to the loop, then the
        bounded wait for the ending.)"""
        with self.display() as env:
            self.com1.start(rate=8000)
            rows_before = len(self.history())
            process = subprocess.Popen([WINE64, os.path.join(self.folder, "flash-firmware-cli.exe"), "--port", "COM1",
                                        windows_path(self.image)], env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            try:
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline and process.poll() is None and self.com1.count() == 0:
                    time.sleep(0.05)
                time.sleep(0.5)
                check(process.poll() is None and self.com1.count() > 0,
                      "the transfer did not start before the session could end")
                subprocess.run([WINE64, "wineboot", "--end-session"], env=env, timeout=60,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                output, _ = process.communicate(timeout=30)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
        self.com1.settle()
        got = self.com1.count()
        check(0 < got < IMAGE_SIZE, f"{got} bytes arrived, expected some but not all")
        rows = [r for r in self.history()[rows_before:] if r.get("port") == "COM1"]
        check(rows and rows[-1].get("ending") == "stopped",
              f"no stopped row for COM1 after the session ended: {rows}; output: "
              f"{output.decode('utf-8', errors='replace')}")
        return f"{got} bytes, then stopped and recorded"

    @staticmethod
    def pe_subsystem(path):
        """The subsystem of a PE file: 2 the GUI, 3 the console."""
        with open(path, "rb") as f:
            data = f.read(4096)
        pe = int.from_bytes(data[0x3C:0x40], "little")
        check(data[pe:pe + 4] == b"PE\0\0", f"{path} is no PE file")
        # The optional header follows the 20-byte file header; its
        # Subsystem field is at offset 68 in both PE32 and PE32+.
        return int.from_bytes(data[pe + 24 + 68:pe + 24 + 70], "little")

    def window_without_console(self):
        """flash-firmware.exe is a GUI program (no console of its own);
        --version asked from a console is answered there, and a start with
        a file writes nothing; flash-firmware-cli.exe is a console
        program."""
        window_exe = os.path.join(self.folder, "flash-firmware.exe")
        check(self.pe_subsystem(window_exe) == 2,
              f"flash-firmware.exe's PE subsystem is {self.pe_subsystem(window_exe)}, not 2 (the GUI)")
        cli_exe = os.path.join(self.folder, "flash-firmware-cli.exe")
        check(self.pe_subsystem(cli_exe) == 3,
              f"flash-firmware-cli.exe's PE subsystem is {self.pe_subsystem(cli_exe)}, not 3 (the console)")
        with self.display() as env:
            result = subprocess.run([WINE64, window_exe, "--version"], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            check(result.returncode == 0 and result.stdout.decode(errors="replace").startswith("flash-firmware 1"),
                  f"the window's --version said {result.stdout!r} {result.stderr!r} (status {result.returncode})")
            result = subprocess.run([WINE64, window_exe, "--help"], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            text = result.stdout.decode(errors="replace")
            check(result.returncode == 0 and "[file]" in text, f"the window's --help said {text!r}")
            for linux in ("/dev", "--device-dir", "SIGHUP", "SIGTERM"):
                check(linux not in text, f"the window's --help names {linux!r} on Windows:\n{text}")
            # Started from a console (cmd, on a terminal) with a file: the
            # window opens and nothing reaches the console.
            master, slave = os.openpty()
            try:
                program = subprocess.Popen([WINE64, "cmd", "/c", windows_path(window_exe), windows_path(self.image)],
                                           env=env, stdin=slave, stdout=slave, stderr=slave)
                window = self.find_window(env, WINDOW_CAPTION, 60)
                time.sleep(2)
                subprocess.run([WINE64, "taskkill", "/f", "/im", "flash-firmware.exe"], env=env, timeout=60,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                program.wait(timeout=60)
                written = b""
                import select
                while select.select([master], [], [], 0.5)[0]:
                    try:
                        chunk = os.read(master, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    written += chunk
            finally:
                os.close(master)
                os.close(slave)
            check(window, "the window did not open when started from cmd with a file")
            # The console's own screen drawing (escape sequences) is not the
            # program's: only text counts.
            import re
            text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|[\r\n]", b"", written)
            check(not text.strip(), f"the window wrote to the console it was started from: {written!r}")
        return "GUI subsystem, nothing on the console"

    def display(self):
        """A context with an Xvfb display and Wine's server started on it;
        yields the environment that reaches it."""
        import contextlib

        @contextlib.contextmanager
        def context():
            read_end, write_end = os.pipe()
            log = open(os.path.join(self.work, "xvfb-extra.log"), "w")
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stdout=log, stderr=log)
            os.close(write_end)
            try:
                number = b""
                while not number.endswith(b"\n"):
                    chunk = os.read(read_end, 32)
                    if not chunk:
                        break
                    number += chunk
                check(number.strip(), "Xvfb did not start")
                env = dict(self.wine.env, DISPLAY=f":{number.decode().strip()}")
                self.wine.restart(env)
                yield env
            finally:
                xvfb.terminate()
                xvfb.wait()
                os.close(read_end)
                log.close()
                self.wine.restart()

        return context()

    def installer(self):
        started = time.monotonic()
        result = self.wine.run([self.args.setup, "/S"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(result.returncode == 0, f"the installer ended with status {result.returncode}")
        installed = glob.glob(os.path.join(self.wine.prefix, "drive_c", "users", "*", "AppData", "Local",
                                           "Programs", "Flash Firmware", "flash-firmware-cli.exe"))
        check(installed, "the installer put no flash-firmware-cli.exe under %LOCALAPPDATA%\\Programs\\Flash Firmware")
        folder = os.path.dirname(installed[0])
        check(os.path.exists(os.path.join(folder, "platforms", "qwindows.dll")),
              "the installed folder lacks platforms\\qwindows.dll")
        result = self.wine.run([installed[0], "--version"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True)
        check(result.returncode == 0 and result.stdout.startswith("flash-firmware-cli "),
              f"the installed program did not start: status {result.returncode}, {result.stdout!r}")
        return f"{time.monotonic() - started:.1f} s, {result.stdout.strip()}"

    def uninstaller(self):
        """The uninstaller removes the window's settings (Qt's registry key
        under HKCU\\Software) and leaves the flash history."""
        found = glob.glob(os.path.join(self.wine.prefix, "drive_c", "users", "*", "AppData", "Local",
                                       "Programs", "Flash Firmware", "uninstall.exe"))
        check(found, "no uninstall.exe where the installer installs")
        key = "HKCU\\Software\\flash-firmware\\flash-firmware\\port"
        self.wine.run(["reg", "add", key, "/v", "kind", "/d", "serial", "/f"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL, check=True)
        history_folder = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(found[0]))), "FlashFirmware")
        os.makedirs(history_folder, exist_ok=True)
        kept = os.path.join(history_folder, "uninstall-keeps-this")
        open(kept, "w").close()
        # In place (_?=), so that it has finished when it returns.
        result = self.wine.run([found[0], "/S", "_?=" + windows_path(os.path.dirname(found[0]))],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(result.returncode == 0, f"the uninstaller ended with status {result.returncode}")
        query = self.wine.run(["reg", "query", "HKCU\\Software\\flash-firmware"], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        check(query.returncode != 0, f"the window's settings are still in the registry: {query.stdout!r}")
        check(os.path.exists(kept), "the uninstaller removed the flash history's folder")
        check(not os.path.exists(os.path.join(os.path.dirname(found[0]), "flash-firmware.exe")),
              "the uninstaller left flash-firmware.exe")
        return "settings removed, history kept"

    def fleet(self):
        """The Windows command line ships the station's rows to a Linux
        PostgreSQL over TCP on localhost: a row waiting in the station's
        history.sqlite arrives in the fleet's table once."""
        bins = sorted(glob.glob("/usr/lib/postgresql/*/bin"), key=lambda p: [int(x) for x in p.split("/")[-2].split(".")])
        check(bins, "PostgreSQL's binaries are not installed (scripts/deps.sh installs postgresql)")
        bindir = bins[-1]
        base = tempfile.mkdtemp(prefix="fleet-pg-", dir=self.work)
        as_server = []
        if os.geteuid() == 0:
            # PostgreSQL refuses root: the server runs as nobody.
            import pwd
            nobody = pwd.getpwnam("nobody")
            os.chown(base, nobody.pw_uid, nobody.pw_gid)
            os.chmod(self.work, 0o755)
            as_server = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"]
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        data = os.path.join(base, "data")
        subprocess.run([*as_server, f"{bindir}/initdb", "-D", data, "-U", "fleet_admin", "--auth=trust", "-E", "UTF8",
                        "--locale=C", "--no-sync"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        started = time.monotonic()
        subprocess.run([*as_server, f"{bindir}/pg_ctl", "-D", data, "-l", os.path.join(base, "log"), "-w", "-o",
                        f"-k {base} -p {port} -c listen_addresses=127.0.0.1 -c fsync=off", "start"],
                       check=True, stdout=subprocess.DEVNULL)
        try:
            def psql(sql):
                return subprocess.run([f"{bindir}/psql", "-h", "127.0.0.1", "-p", str(port), "-U", "fleet_admin",
                                       "-d", "postgres", "-v", "ON_ERROR_STOP=1", "-tAq", "-c", sql],
                                      check=True, capture_output=True, text=True).stdout.strip()
            fleet_sql = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "fleet.sql")
            subprocess.run([f"{bindir}/psql", "-h", "127.0.0.1", "-p", str(port), "-U", "fleet_admin", "-d", "postgres",
                            "-v", "ON_ERROR_STOP=1", "-q", "-f", fleet_sql], check=True, capture_output=True)
            psql("CREATE ROLE bench7 LOGIN IN ROLE flash_station")
            # The station's record, with a row the fleet has not acknowledged.
            users = glob.glob(os.path.join(self.wine.prefix, "drive_c", "users", "*", "AppData", "Local"))
            users = [u for u in users if os.path.basename(os.path.dirname(os.path.dirname(u))) != "Public"]
            check(users, "Wine's prefix has no user's AppData\\Local")
            folder = os.path.join(users[0], "FlashFirmware")
            os.makedirs(folder, exist_ok=True)
            station = "6f1c7a1e-9d3b-4a55-8d2e-0c1f2a3b4c5d"
            db = sqlite3.connect(os.path.join(folder, "history.sqlite"))
            db.executescript("""
                PRAGMA journal_mode=WAL;
                CREATE TABLE IF NOT EXISTS flashes (
                  local_id INTEGER PRIMARY KEY AUTOINCREMENT, station TEXT NOT NULL, host TEXT NOT NULL,
                  started TEXT NOT NULL, program TEXT NOT NULL, file TEXT NOT NULL, size INTEGER NOT NULL,
                  sha256 TEXT NOT NULL, port TEXT NOT NULL, device TEXT NOT NULL, ending TEXT NOT NULL,
                  bytes INTEGER NOT NULL, seconds REAL NOT NULL, message TEXT NOT NULL, shipped_at TEXT);
                CREATE INDEX IF NOT EXISTS flashes_unshipped ON flashes(local_id) WHERE shipped_at IS NULL;
                PRAGMA user_version = 1;""")
            db.execute("INSERT INTO flashes (station, host, started, program, file, size, sha256, port, device, ending, "
                       "bytes, seconds, message) VALUES (?, 'wine-station', '2026-12-14T08:00:00.000+01:00', 'cli', "
                       "'C:/firmware/v2.bin', 262404, ?, 'USB', 'serial number A1', 'finished', 262404, 171.2, '')",
                       (station, self.sha256))
            db.commit()
            db.close()
            env = dict(self.wine.env, FLASH_FIRMWARE_FLEET=f"host=127.0.0.1 port={port} dbname=postgres user=bench7 "
                                                          "connect_timeout=5",
                       FTSIM_RECEIVED=windows_path(self.usb_received), FTSIM_LOG=windows_path(self.usb_log))
            result = subprocess.run([WINE64, os.path.join(self.folder, "flash-firmware-cli.exe"), "--port", "usb",
                                     windows_path(self.image)], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=240)
            output = result.stdout.decode("utf-8", errors="replace")
            check(result.returncode == 0, f"exit status {result.returncode}; output:\n{output}")
            arrived = psql(f"SELECT count(*) || ' ' || max(sha256) FROM flashes WHERE station = '{station}'")
            check(arrived == f"1 {self.sha256}", f"the fleet's table holds for the station: {arrived!r}; output:\n{output}")
            db = sqlite3.connect(os.path.join(folder, "history.sqlite"))
            waiting = db.execute("SELECT count(*) FROM flashes WHERE station = ? AND shipped_at IS NULL",
                                 (station,)).fetchone()[0]
            db.close()
            check(waiting == 0, "the row arrived but is not marked shipped in the station's record")
        finally:
            subprocess.run([*as_server, f"{bindir}/pg_ctl", "-D", data, "-m", "immediate", "-w", "stop"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return f"{time.monotonic() - started:.1f} s"

    def qt_tests(self):
        """Runs each Qt Test program of --qt-tests under Wine, in the
        prefix, the private /dev and the port table of the cases, on Qt's
        offscreen platform; one line each. Returns the number that failed."""
        folder = os.path.abspath(self.args.qt_tests)
        programs = sorted(name for name in os.listdir(folder) if name.startswith("tst_") and name.endswith(".exe"))
        if not programs:
            say(f"FAIL  {folder} holds no Qt Test program (tst_*.exe)")
            return 1
        say(f"the Qt Test programs built for Windows, under Wine ({len(programs)}):")
        started = time.monotonic()
        modem = NullModem(self.work)
        try:
            self.wine.set_ports(modem.links["COM1"], "COM1", {"COM2": modem.links["COM2"]})
            env = dict(self.wine.env, QT_QPA_PLATFORM="offscreen",
                       FLASH_TEST_NULL_MODEM=windows_path(modem.requests))
            failed = self.run_qt_tests(folder, programs, env)
        finally:
            modem.stop()
        say(f"{len(programs) - failed} of {len(programs)} Qt Test programs passed, {failed} failed, "
            f"in {time.monotonic() - started:.1f} s (the null modem answered "
            + ", ".join(f"{n} {name}" for name, n in modem.served.items()) + ")")
        return failed

    def run_qt_tests(self, folder, programs, env):
        failed = 0
        for program in programs:
            name = program[:-len(".exe")]
            self.wine.check_ports(quiet=True)
            # Qt Test's log goes to a file: what a Windows program writes
            # to a pipe Wine may leave unwritten when it ends.
            log = os.path.join(self.work, f"{name}.txt")
            begun = time.monotonic()
            try:
                result = subprocess.run([WINE64, os.path.join(folder, program), "-nocrashhandler",
                                         "-o", f"{windows_path(log)},txt"],
                                        env=env, timeout=300, cwd=self.work, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
                status = result.returncode
                console = result.stdout
            except subprocess.TimeoutExpired as error:
                status = "none: it was stopped after 300 s"
                console = error.stdout or b""
            seconds = time.monotonic() - begun
            output = console.decode("utf-8", errors="replace")
            if os.path.exists(log):
                with open(log, encoding="utf-8", errors="replace") as f:
                    output = f.read() + output
            totals = [line.strip() for line in output.splitlines() if line.startswith("Totals: ")]
            if status == 0 and len(totals) == 1 and " 0 failed," in totals[0]:
                say(f"PASS  {name}: {totals[0]} ({seconds:.1f} s)")
                continue
            failed += 1
            shown = [line for line in output.splitlines() if line.startswith(("FAIL!", "   Loc:", "   Actual",
                                                                                  "   Expected", "QFATAL",
                                                                                  "Unhandled exception", "wine:"))]
            say(f"FAIL  {name}: exit status {status}; {totals[0] if totals else 'no totals'} ({seconds:.1f} s)\n"
                + "\n".join(shown or output.splitlines()[-15:]))
        return failed

    def run(self):
        self.wine.boot()
        self.wine.set_ports(self.com1.path)
        failed_programs = self.qt_tests() if self.args.qt_tests else 0
        table = [(case.name, lambda case=case: self.cli(case)) for case in CLI_CASES]
        table += [
            ("COM1: a file named outside the ANSI code page beside its best-fit namesake",
             self.name_outside_code_page),
            ("--help describes Windows, not Linux", self.help_names_windows),
            ("output into a pipe follows the console's code page; --json is UTF-8", self.pipe_in_console_code_page),
            ("the window is a GUI program that writes to a console only when asked", self.window_without_console),
            ("COM1: the session ends during a transfer: stopped and recorded", self.session_end_stops),
        ]
        table.append(("a history held open by another program loses no row", self.held_history))
        table.append(("the window sends the image to COM1", self.window))
        table.append(("the command line ships a row to PostgreSQL over TCP", self.fleet))
        if self.args.setup:
            table.append(("the installer installs for the user", self.installer))
            table.append(("the uninstaller removes the settings and keeps the history", self.uninstaller))
        if self.args.only:
            table = [row for row in table if self.args.only in row[0]]
        say(f"the end-to-end cases under Wine ({len(table)}):")
        failed = 0
        for name, test in table:
            # Every case but those of the command-line table (which name
            # their own) finds the pseudo-terminal at COM1.
            self.use_com("COM1")
            self.wine.check_ports()
            try:
                note = test()
                say(f"PASS  {name} ({note})")
            except (Failure, subprocess.SubprocessError, OSError) as error:
                failed += 1
                say(f"FAIL  {name}: {error}")
        say(f"{len(table) - failed} of {len(table)} passed, {failed} failed")
        return failed == 0 and failed_programs == 0


def main():
    parser = argparse.ArgumentParser(description="The Windows programs under Wine.")
    parser.add_argument("--folder", required=True, help="the program folder (build-windows/FlashFirmware)")
    parser.add_argument("--usb-sim", required=True, help="the simulated driver library built as ftd2xx.dll")
    parser.add_argument("--setup", help="the installer, to install and start under Wine")
    parser.add_argument("--uia-probe", required=True,
                        help="uia_window.exe, which asks UI Automation about the window as a screen reader does")
    parser.add_argument("--file-holder", required=True,
                        help="hold_file.exe, which holds a file open as a spreadsheet does")
    parser.add_argument("--qt-tests",
                        help="a folder of Qt Test programs (tst_*.exe) and what they load, to run first")
    parser.add_argument("--screenshot", help="where to save the window's screenshot (PNG)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--only", help="run only the cases whose name holds this text")
    parser.add_argument("--no-private-dev", action="store_true",
                        help="no private mount namespace: the port table alone keeps Wine off the serial devices")
    args = parser.parse_args()
    for needed in ("flash-firmware.exe", "flash-firmware-cli.exe", "platforms/qwindows.dll"):
        if not os.path.exists(os.path.join(args.folder, needed)):
            say(f"{args.folder} lacks {needed}: no Windows program may start from it")
            return 1

    if not os.environ.get(INSIDE_MARK) and not args.no_private_dev:
        status = run_in_private_namespace(sys.argv[1:])
        if status is not None:
            return status
    work = tempfile.mkdtemp(prefix="flash-wine-")
    tests = None
    try:
        if os.environ.get(INSIDE_MARK):
            make_private_dev(work)
            say("running in a private /dev without serial devices")
        tests = Tests(args, work)
        return 0 if tests.run() else 1
    finally:
        if tests:
            tests.com1.stopping = True
            tests.wine.kill_server()
        if args.keep:
            say(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
