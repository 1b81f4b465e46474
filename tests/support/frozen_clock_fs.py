#!/usr/bin/python3
# A folder shown again through FUSE, read only, with a file system clock that
# never ticks: every file's times read as the moment of mounting, to the
# second, as a memory card's FAT keeps them for the two seconds of one tick.
# A change made to the folder underneath keeps the size and the times seen
# here, as a rewrite within one tick does on such a card. While a file named
# .slow is underneath, every read takes half a second, as on a share that
# barely answers. While a file named .stall is underneath, every look at a
# file's status takes a second, as on a share that stopped answering.
#   frozen_clock_fs.py FOLDER MOUNT_POINT   (runs until unmounted)
import errno
import os
import sys
import time

SLOW = '.slow'
STALL = '.stall'

from fusepy import FUSE, FuseOSError, Operations


class FrozenClock(Operations):
    def __init__(self, folder):
        self.folder = folder
        self.now = int(time.time()) // 2 * 2

    def _under(self, path):
        return os.path.join(self.folder, path.lstrip('/'))

    def getattr(self, path, fh=None):
        if path != '/' and os.path.exists(os.path.join(self.folder, STALL)):
            time.sleep(1)
        try:
            status = os.lstat(self._under(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        attributes = {key: getattr(status, key) for key in ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size')}
        attributes.update(st_atime=self.now, st_mtime=self.now, st_ctime=self.now)
        return attributes

    def readdir(self, path, fh):
        return ['.', '..'] + [name for name in os.listdir(self._under(path)) if name not in (SLOW, STALL)]

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._under(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        if os.path.exists(os.path.join(self.folder, SLOW)):
            time.sleep(0.5)
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)


if __name__ == '__main__':
    FUSE(FrozenClock(sys.argv[1]), sys.argv[2], foreground=True, ro=True)
