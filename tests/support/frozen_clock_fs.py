#!/usr/bin/python3
# A folder shown again through FUSE, written through, with a file system
# clock that never ticks: every file's times read as the moment of mounting,
# to the second, as a memory card's FAT keeps them for the two seconds of one
# tick. A change made to the folder underneath, or through the mount, keeps
# the size and the times seen here, as a rewrite within one tick does on such
# a card. Files are changed in place and removed; nothing is created.
#
# Switches, files underneath that the mount does not list:
#   .slow        every read takes half a second, as on a share that barely
#                answers;
#   .stall       every look at a file's status takes a second, as on a share
#                that stopped answering;
#   .io-delay    holds a number of seconds: every open, read, write and close
#                of a file takes that long;
#   .look-delay  holds a number of seconds: every look at a status, a folder's
#                names or the file system's size takes that long.
#   frozen_clock_fs.py FOLDER MOUNT_POINT   (runs until unmounted)
import errno
import os
import sys
import time

SLOW = '.slow'
STALL = '.stall'
IO_DELAY = '.io-delay'
LOOK_DELAY = '.look-delay'
SWITCHES = (SLOW, STALL, IO_DELAY, LOOK_DELAY)

from fusepy import FUSE, FuseOSError, Operations


class FrozenClock(Operations):
    def __init__(self, folder):
        self.folder = folder
        self.now = int(time.time()) // 2 * 2

    def _under(self, path):
        return os.path.join(self.folder, path.lstrip('/'))

    def _switch(self, name):
        return os.path.exists(os.path.join(self.folder, name))

    def _wait(self, name):
        try:
            with open(os.path.join(self.folder, name)) as switch:
                seconds = float(switch.read().strip() or 0)
        except (OSError, ValueError):
            return
        time.sleep(seconds)

    def _call(self, call, *arguments):
        try:
            return call(*arguments)
        except OSError as error:
            raise FuseOSError(error.errno)

    def getattr(self, path, fh=None):
        if path != '/':
            if self._switch(STALL):
                time.sleep(1)
            self._wait(LOOK_DELAY)
        status = self._call(os.lstat, self._under(path))
        attributes = {key: getattr(status, key) for key in ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size')}
        attributes.update(st_atime=self.now, st_mtime=self.now, st_ctime=self.now)
        return attributes

    def readdir(self, path, fh):
        self._wait(LOOK_DELAY)
        return ['.', '..'] + [name for name in self._call(os.listdir, self._under(path)) if name not in SWITCHES]

    def readlink(self, path):
        return self._call(os.readlink, self._under(path))

    def statfs(self, path):
        self._wait(LOOK_DELAY)
        status = self._call(os.statvfs, self._under(path))
        return {key: getattr(status, key) for key in ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail',
                                                      'f_ffree', 'f_files', 'f_flag', 'f_frsize', 'f_namemax')}

    def open(self, path, flags):
        self._wait(IO_DELAY)
        return self._call(os.open, self._under(path), flags & ~(os.O_CREAT | os.O_EXCL))

    def read(self, path, size, offset, fh):
        if self._switch(SLOW):
            time.sleep(0.5)
        self._wait(IO_DELAY)
        return self._call(os.pread, fh, size, offset)

    def write(self, path, data, offset, fh):
        self._wait(IO_DELAY)
        return self._call(os.pwrite, fh, data, offset)

    def truncate(self, path, length, fh=None):
        self._call(os.truncate, fh if fh is not None else self._under(path), length)

    def unlink(self, path):
        self._call(os.unlink, self._under(path))

    def utimens(self, path, times=None):
        return 0  # the clock never ticks

    def flush(self, path, fh):
        self._wait(IO_DELAY)  # close() waits for this, not for release
        return 0

    def fsync(self, path, datasync, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)


if __name__ == '__main__':
    FUSE(FrozenClock(sys.argv[1]), sys.argv[2], foreground=True)
