# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""quilo.hash_many: the digests of many messages in one call, the same as
one hash each; any iterable of bytes-like objects; errors as new() and
update() raise them; two threads at once, without the GIL."""

import array
import random
import threading
import unittest

import quilo
from quilo_support import LENGTHS, libquilo_hash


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
