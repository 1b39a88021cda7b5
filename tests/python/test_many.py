# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""quilo.hash_many: the digests of many messages in one call, the same as
one hash each; any iterable of bytes-like objects; errors as new() and
update() raise them; two threads at once, without the GIL."""

import array
import ctypes
import os
import random
import subprocess
import sys
import textwrap
import threading
import unittest

import quilo
from quilo_support import LENGTHS, libquilo_hash


def _exporter_type():
    """A class whose buffer export runs Python code: the object's `hook`,
    then its `data` as a read-only buffer. Python 3.12 and later say so with
    __buffer__; on older versions the type is made with ctypes, its
    getbuffer slot a ctypes callback."""
    if sys.version_info >= (3, 12):
        class Exporter:
            def __init__(self, data, hook):
                self.data, self.hook = data, hook

            def __buffer__(self, flags):
                self.hook()
                return memoryview(self.data)
        return Exporter

    api = ctypes.pythonapi
    api.PyBuffer_FillInfo.argtypes = [ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p,
                                      ctypes.c_ssize_t, ctypes.c_int, ctypes.c_int]

    class Slot(ctypes.Structure):
        _fields_ = [("slot", ctypes.c_int), ("pfunc", ctypes.c_void_p)]

    class TypeSpec(ctypes.Structure):
        _fields_ = [("name", ctypes.c_char_p), ("basicsize", ctypes.c_int), ("itemsize", ctypes.c_int),
                    ("flags", ctypes.c_uint), ("slots", ctypes.POINTER(Slot))]

    getbuffer_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.py_object, ctypes.c_void_p, ctypes.c_int)

    @getbuffer_type
    def getbuffer(exporter, view, flags):
        state = exporters[id(exporter)]
        state["hook"]()
        return api.PyBuffer_FillInfo(view, exporter, state["data"], len(state["data"]), 1, flags)

    py_bf_getbuffer, py_tpflags_default_basetype = 1, 1 << 18 | 1 << 10
    slots = (Slot * 2)(Slot(py_bf_getbuffer, ctypes.cast(getbuffer, ctypes.c_void_p)), Slot(0, None))
    type_spec = TypeSpec(b"test_many.Exporter", object.__basicsize__, 0,
                          py_tpflags_default_basetype, slots)
    api.PyType_FromSpec.restype = ctypes.py_object
    base = api.PyType_FromSpec(ctypes.byref(type_spec))
    exporters = {}

    class Exporter(base):
        _keep = (getbuffer, slots, type_spec)

        def __init__(self, data, hook):
            exporters[id(self)] = {"data": bytes(data), "hook": hook}
    return Exporter


class HashMany(unittest.TestCase):
    def test_mixed_lengths_match_one_hash_each(self):
        rng = random.Random(19)
        # Around every rate, an empty message, and one of a megabyte.
        messages = [rng.randbytes(n) for n in (0, 1, 63, 64, 65, 127, 128, 191, 192, 193, 1000, 1 << 20)]
        for bits in LENGTHS:
            for count in (0, 1, 2, 4, 5, len(messages)):
                with self.subTest(bits=bits, count=count):
                    chosen = messages[-count:] if count else []
                    self.assertEqual(quilo.hash_many(chosen, f"quilo-{bits}"),
                                     [libquilo_hash(bits, m) for m in chosen])

    def test_any_iterable_of_buffers(self):
        parts = [b"abc", bytearray(b"defg"), memoryview(b"xyz"), array.array("I", [1, 2, 3])]
        expected = [libquilo_hash(512, bytes(p)) for p in parts]
        self.assertEqual(quilo.hash_many(parts), expected)  # quilo_512 by default
        self.assertEqual(quilo.hash_many(iter(parts), name="QUILO_512"), expected)
        self.assertEqual(quilo.hash_many((p for p in parts), "quilo_512"), expected)
        self.assertEqual(quilo.hash_many([]), [])

    def test_errors(self):
        table = [
            (("abc",), {}, TypeError),                       # not an iterable of buffers
            ((["abc"],), {}, TypeError),                     # text must be encoded first
            (([b"a", 3],), {}, TypeError),
            ((5,), {}, TypeError),
            (([b"a"], "sha512"), {}, ValueError),
            (([b"a"],), {"name": 512}, TypeError),
            (([memoryview(b"abcdef")[::2]],), {}, BufferError),  # not contiguous
            ((), {}, TypeError),
            (([b"a"],), {"bits": 512}, TypeError),
        ]
        for args, kwargs, error in table:
            with self.subTest(args=args, kwargs=kwargs):
                with self.assertRaises(error):
                    quilo.hash_many(*args, **kwargs)

    def test_list_changed_while_its_buffers_are_taken(self):
        # An item's export clears or shortens the list being hashed: the
        # digests are those of the items the list held at the call. The
        # check runs in a child, since the fault it catches is a crash.
        code = textwrap.dedent("""
            import quilo, test_many
            from quilo_support import libquilo_hash
            Exporter = test_many._exporter_type()
            for change in ("clear", "shorten", "grow"):
                items = []
                def hook():
                    if change == "clear":
                        items.clear()
                    elif change == "shorten":
                        del items[1:]
                    else:
                        items.extend([b"z"] * 1000)
                items += [Exporter(b"abc", hook), b"x" * 3000, bytearray(b"y"), Exporter(b"q", hook)]
                expected = [libquilo_hash(512, m) for m in (b"abc", b"x" * 3000, b"y", b"q")]
                assert quilo.hash_many(items) == expected, change
            print("ok")
        """)
        child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                               cwd=os.path.dirname(os.path.abspath(__file__)))
        self.assertEqual((child.returncode, child.stdout.strip()), (0, "ok"), child.stderr)

    def test_out_of_memory_is_a_memory_error(self):
        # Five million references to one empty buffer fit in the limit; the
        # views of them do not. The interpreter must raise, not abort.
        code = textwrap.dedent("""
            import resource, quilo
            items = [b""] * 5_000_000
            with open("/proc/self/statm") as f:
                in_use = int(f.read().split()[0]) * resource.getpagesize()
            resource.setrlimit(resource.RLIMIT_AS, (in_use + (200 << 20), resource.RLIM_INFINITY))
            try:
                quilo.hash_many(items)
            except MemoryError:
                print("MemoryError")
            print(quilo.hash_many([b"abc"])[0].hex()[:16])
        """)
        child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        self.assertEqual(child.returncode, 0, child.stderr)
        self.assertEqual(child.stdout.split(), ["MemoryError", libquilo_hash(512, b"abc").hex()[:16]])

    def test_two_threads_at_once(self):
        rng = random.Random(20)
        sets = [[rng.randbytes((1 << 20) + k) for k in range(4)] for _ in range(2)]
        expected = [[libquilo_hash(768, m) for m in s] for s in sets]
        results = [None, None]
        start = threading.Barrier(2)

        def work(i):
            start.wait()
            results[i] = [quilo.hash_many(sets[i], "quilo_768") for _ in range(3)]

        threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(results, [[expected[0]] * 3, [expected[1]] * 3])


if __name__ == "__main__":
    unittest.main()
