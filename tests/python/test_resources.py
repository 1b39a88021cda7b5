# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""No leak: many hash objects, copies, digests and failed calls leave
neither Python objects nor C++ memory behind."""

import ctypes
import ctypes.util
import gc
import sys
import unittest

import quilo


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
        "uordblks", "fordblks", "keepcost")]


def _malloc_in_use():
    """Bytes in use from the C library's malloc, or None where that is unknown."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"))
    if not hasattr(libc, "mallinfo2"):
        return None
    libc.mallinfo2.restype = _MallInfo2
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd


def churn(n):
    big = bytes(5000)  # large enough to go through the path without the GIL
    for i in range(n):
        h = quilo.new("quilo-1024", b"abc")
        h.update(big)
        c = h.copy()
        c.update_bits(b"\x80", 1)
        c.hexdigest()
        h.digest()
        try:
            c.update(b"x")
        except ValueError:
            pass
        try:
            h.update("text")
        except TypeError:
            pass


class Leaks(unittest.TestCase):
    def test_many_objects(self):
        churn(2000)  # warms up caches and the interpreter's free lists
        gc.collect()
        blocks, malloced = sys.getallocatedblocks(), _malloc_in_use()
        n = 20000
        churn(n)
        gc.collect()
        # A leaked hash object would hold about 1 KiB of C++ memory, and
        # every Python object a block.
        self.assertLess(sys.getallocatedblocks() - blocks, n // 10)
        if malloced is not None:
            self.assertLess(_malloc_in_use() - malloced, n * 100)


if __name__ == "__main__":
    unittest.main()
