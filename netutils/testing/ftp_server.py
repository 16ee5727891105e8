#!/usr/bin/python3
"""Loopback FTP server for trying and testing the network programs.

Serves both accounts on 127.0.0.1, each in a home folder of its own under
--root (normal/ and test/), with the server folders the programs use. Prints
"PORT <number>" once it listens. Stop it by its process id (SIGTERM).

For tests of a hostile server, a folder may hold marker files: ".endless"
and ".dripping" name, one a line, files of the folder that are sent without
end, at full speed or a byte every 50 ms (above any sane low-speed limit, but
never done); ".listing-endless" makes the folder's listing go on without end,
".listing-endless-line" makes it one line that never ends, and
".listing-long-names" ("<count> <length>") makes it that many entries with
names of that length. For uploads into a folder: ".upload-cut" ("<bytes>")
keeps only the first bytes of each file stored there, reads the rest away
and still answers 226, as a server whose disk or link gave out would;
".upload-slow" ("<bytes per second>") takes the data no faster than that;
".upload-stall" takes the data and then never answers, as a server hanging
on its disk; ".upload-hangup" takes the data and drops the connection
instead of answering; ".no-overwrite" names, one a line, files it refuses
to store over while they exist (550); ".no-size" makes the server refuse SIZE for the folder's
files (502), and ".size-slow" ("<milliseconds>") answers it only after that
long. ".listing-hidden" names, one a line, files the folder's listing
leaves out, as if they had arrived just after it. A session whose QUIT
comes while it stands in a folder holding ".quit-silent" never gets an
answer (the connection stays open), and with ".quit-drip" it gets a byte
every half second and never a whole line.

With --parent-pid the server ends when that process ends, also when it is
killed: a test's server does not outlive the test.
"""
import argparse
import json
import ctypes
import logging
import os
import signal
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

FOLDERS = ["kolm-chart-db/download", "kolm-chart-db/upload", "kolm-db/db"]
SETTINGS_KEY = "Software\\Kolm-DB\\Settings"
EXTRA_NAMES = ".listing-extra"
ENDLESS_FILES = ".endless"
DRIPPING_FILES = ".dripping"
ENDLESS_LISTING = ".listing-endless"
ENDLESS_LINE = ".listing-endless-line"
LONG_NAMES = ".listing-long-names"
UPLOAD_CUT = ".upload-cut"
UPLOAD_SLOW = ".upload-slow"
NO_SIZE = ".no-size"
UPLOAD_STALL = ".upload-stall"
UPLOAD_HANGUP = ".upload-hangup"
NO_OVERWRITE = ".no-overwrite"
HIDDEN_NAMES = ".listing-hidden"
SIZE_SLOW = ".size-slow"
QUIT_SILENT = ".quit-silent"
QUIT_DRIP = ".quit-drip"
MARKERS = (EXTRA_NAMES, ENDLESS_FILES, DRIPPING_FILES, ENDLESS_LISTING, ENDLESS_LINE, LONG_NAMES,
           UPLOAD_CUT, UPLOAD_SLOW, NO_SIZE, UPLOAD_STALL, UPLOAD_HANGUP, NO_OVERWRITE, HIDDEN_NAMES, SIZE_SLOW,
           QUIT_SILENT, QUIT_DRIP)
ENTRY = "-rw-r--r--   1 owner    group          10 Jan 01 00:00 %s\r\n"


class EndlessFile:
    """Reads without end; one byte every 50 ms when it drips."""

    def __init__(self, name, drip):
        self.name = name
        self.closed = False
        self.drip = drip

    def read(self, size=-1):
        if self.drip:
            time.sleep(0.05)
            return b"x"
        return b"x" * max(size, 1)

    def seek(self, offset, whence=0):
        return 0

    def close(self):
        self.closed = True


def marker_number(folder, marker_name):
    """The number a folder's marker file holds, None without the marker."""
    marker = os.path.join(folder, marker_name)
    if not os.path.isfile(marker):
        return None
    with open(marker, encoding="utf-8") as f:
        return int(f.read().split()[0])


class CutFile:
    """Stores only the first bytes written to it and swallows the rest."""

    def __init__(self, file, keep):
        self.file = file
        self.name = file.name
        self.keep = keep

    @property
    def closed(self):
        return self.file.closed

    def write(self, data):
        if self.keep > 0:
            self.file.write(data[:self.keep])
            self.keep -= min(self.keep, len(data))
        return len(data)

    def seek(self, offset, whence=0):
        return self.file.seek(offset, whence)

    def close(self):
        self.file.close()


class ListingFS(AbstractedFS):
    """Lists a folder's entries and, for tests, the names written one a line in
    its ".listing-extra" file: names no file could have ("../x"). Such a name
    is listed only while the path it names from that folder exists."""

    def listdir(self, path):
        hidden = os.path.join(path, HIDDEN_NAMES)
        left_out = set(MARKERS)
        if os.path.isfile(hidden):
            with open(hidden, encoding="utf-8") as f:
                left_out.update(f.read().splitlines())
        names = [name for name in os.listdir(path) if name not in left_out]
        extra = os.path.join(path, EXTRA_NAMES)
        if os.path.isfile(extra):
            with open(extra, encoding="utf-8") as f:
                names += [line for line in f.read().splitlines() if line]
        return names

    def format_list(self, basedir, listing, ignore_err=True):
        if os.path.isfile(os.path.join(basedir, ENDLESS_LISTING)):
            n = 0
            while True:
                n += 1
                yield (ENTRY % ("entry%d" % n)).encode()
        if os.path.isfile(os.path.join(basedir, ENDLESS_LINE)):
            # An entry whose name never ends: no line end ever comes.
            yield b"-rw-r--r-- 1 o g 10 Jan 01 00:00 "
            chunk = b"a" * 65536
            while True:
                yield chunk
        long_names = os.path.join(basedir, LONG_NAMES)
        if os.path.isfile(long_names):
            with open(long_names, encoding="utf-8") as f:
                count, length = (int(x) for x in f.read().split())
            for n in range(count):
                name = ("n%d-" % n).ljust(length, "a")
                yield (ENTRY % name).encode()
            return
        yield from super().format_list(basedir, listing, ignore_err)

    @staticmethod
    def named_in(filename, marker_name):
        folder, name = os.path.split(filename)
        marker = os.path.join(folder, marker_name)
        if not os.path.isfile(marker):
            return False
        with open(marker, encoding="utf-8") as f:
            return name in f.read().splitlines()

    @staticmethod
    def endless(filename):
        return any(ListingFS.named_in(filename, m) for m in (ENDLESS_FILES, DRIPPING_FILES))

    def open(self, filename, mode):
        if "r" in mode and self.endless(filename):
            return EndlessFile(filename, self.named_in(filename, DRIPPING_FILES))
        file = super().open(filename, mode)
        keep = marker_number(os.path.dirname(filename), UPLOAD_CUT) if "w" in mode else None
        return file if keep is None else CutFile(file, keep)


class DTPHandler(ThrottledDTPHandler):
    """Transfers at the server's --throttle rate, and takes uploads into a
    folder holding ".upload-slow" evenly at that folder's rate: a tenth of a
    second's bytes at a time, then a pause."""

    slow_rate = 0

    def enable_receiving(self, type, cmd):
        rate = marker_number(os.path.dirname(self.file_obj.name), UPLOAD_SLOW)
        if rate:
            self.slow_rate = rate
            self.ac_in_buffer_size = max(512, rate // 10)
        super().enable_receiving(type, cmd)

    def handle_close(self):
        folder = os.path.dirname(self.file_obj.name) if self.receive and self.file_obj else None
        if folder and not self._closed:
            if os.path.isfile(os.path.join(folder, UPLOAD_STALL)):
                # Stores the data and never says so.
                self.transfer_finished = True
                self._resp = ()
                self.close()
                return
            if os.path.isfile(os.path.join(folder, UPLOAD_HANGUP)):
                self.transfer_finished = True
                self._resp = ()
                channel = self.cmd_channel
                self.close()
                channel.close()
                return
        super().handle_close()

    def recv(self, buffer_size):
        chunk = super().recv(buffer_size)
        if self.slow_rate and chunk and not self._closed:
            def resume():
                self.add_channel(events=self.ioloop.READ)

            self.del_channel()
            self._cancel_throttler()
            self._throttler = self.ioloop.call_later(len(chunk) / self.slow_rate, resume,
                                                     _errback=self.handle_error)
        return chunk


class Handler(FTPHandler):
    _dripping = None

    def ftp_QUIT(self, line):
        folder = self.fs.ftp2fs(self.fs.cwd) if self.fs is not None else ""
        if os.path.isfile(os.path.join(folder, QUIT_SILENT)):
            return None
        if os.path.isfile(os.path.join(folder, QUIT_DRIP)):
            self._dripping = self.ioloop.call_every(0.5, self.drip, _errback=self.handle_error)
            return None
        return super().ftp_QUIT(line)

    def drip(self):
        if self._closed:
            self._dripping.cancel()
            return
        self.push("2")

    def close(self):
        if self._dripping is not None:
            self._dripping.cancel()
            self._dripping = None
        super().close()

    def ftp_STOR(self, file, mode="w"):
        if ListingFS.named_in(file, NO_OVERWRITE) and os.path.exists(file):
            self.respond("550 File exists.")
            return None
        return super().ftp_STOR(file, mode)

    def ftp_SIZE(self, path):
        # An endless file has no size to announce, as on a server without SIZE.
        if ListingFS.endless(path) or os.path.isfile(os.path.join(os.path.dirname(path), NO_SIZE)):
            self.respond("502 Command not implemented.")
            return None
        delay = marker_number(os.path.dirname(path), SIZE_SLOW)
        if delay:
            answer = super().ftp_SIZE
            self.ioloop.call_later(delay / 1000.0, answer, path, _errback=self.handle_error)
            return None
        return super().ftp_SIZE(path)


def write_settings(hive_file, host, update_key=None):
    """Points both accounts' host settings of a program folder's store at host,
    and sets the key update packages must be signed with when one is given."""
    root = {}
    if os.path.exists(hive_file):
        with open(hive_file, encoding="utf-8") as f:
            root = json.load(f)
    parts = SETTINGS_KEY.split("\\")
    for i in range(1, len(parts) + 1):
        key = "\\".join(parts[:i])
        root.setdefault(key.casefold(), {"key": key, "values": {}})
    values = root[SETTINGS_KEY.casefold()]["values"]
    for name in ("FtpHost1", "FtpHost2", "FtpTestHost1", "FtpTestHost2"):
        values[name.casefold()] = {"name": name, "type": 1, "data": host}
    if update_key:
        values["UpdatePublicKey".casefold()] = {"name": "UpdatePublicKey", "type": 1, "data": update_key}
    with open(hive_file, "w", encoding="utf-8") as f:
        json.dump(root, f, indent=4, ensure_ascii=False)


def end_with_parent(parent):
    """Ends this server when the process parent ends, however it ends."""
    try:
        # PR_SET_PDEATHSIG: the kernel sends SIGTERM once the parent is gone.
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)
    except (AttributeError, OSError):
        pass
    if os.getppid() != parent:
        sys.exit(0)

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True, help="folder that receives the accounts' home folders")
    parser.add_argument("--port", type=int, default=2121, help="0 picks a free port")
    parser.add_argument("--user", default="kolmdb")
    parser.add_argument("--password", default="mrw4082kol")
    parser.add_argument("--test-user", default="kolmdbtest")
    parser.add_argument("--test-password", default="vkrqzt6203")
    parser.add_argument("--throttle", type=int, default=0, help="bytes per second of each transfer, 0 for no limit")
    parser.add_argument("--settings", help="registry store file (registry-machine.json) of a program folder "
                                           "whose account hosts are pointed at this server")
    parser.add_argument("--update-key", help="with --settings: the public key (signrelease prints it) that "
                                             "update packages must be signed with")
    parser.add_argument("--parent-pid", type=int, help="end when the process with this id (the parent) ends")
    args = parser.parse_args()
    if args.parent_pid:
        end_with_parent(args.parent_pid)

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    for home, user, password in (("normal", args.user, args.password),
                                 ("test", args.test_user, args.test_password)):
        folder = os.path.join(os.path.abspath(args.root), home)
        for sub in FOLDERS:
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
        authorizer.add_user(user, password, folder, perm="elradfmwMT")

    handler = Handler
    handler.authorizer = authorizer
    handler.abstracted_fs = ListingFS
    # A refused login answers at once, so tests see it well inside their timeouts.
    handler.auth_failed_timeout = 0
    DTPHandler.read_limit = args.throttle
    DTPHandler.write_limit = args.throttle
    handler.dtp_handler = DTPHandler

    server = FTPServer(("127.0.0.1", args.port), handler)
    port = server.socket.getsockname()[1]
    if args.settings:
        write_settings(args.settings, "127.0.0.1:%d" % port, args.update_key)
    print("PORT %d" % port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
