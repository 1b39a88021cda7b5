# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""Digests of the module against the known-answer files, libquilo's one-call
hash and quilosum, for messages fed in random pieces."""

import os
import random
import tempfile
import unittest

import quilo
from quilo_support import CONSTRUCTORS, LENGTHS, kat_records, libquilo_hash, quilosum


def feed_in_pieces(h, message, rng):
    """Updates h with message cut at random points, empty pieces included."""
    cuts = sorted(rng.randrange(len(message) + 1) for _ in range(rng.randrange(6)))
    start = 0
    for cut in cuts + [len(message)]:
        h.update(message[start:cut])
        start = cut


class KnownAnswers(unittest.TestCase):
    def test_every_record_bit_by_bit(self):
        # Every length, most of them ending inside a byte: the whole bytes
        # in random pieces, then the last, partial byte through update_bits.
        rng = random.Random(1)
        for bits in LENGTHS:
            for kind in ("Short", "Long"):
                for length, message, expected in kat_records(kind, bits):
                    with self.subTest(bits=bits, kind=kind, length=length):
                        h = CONSTRUCTORS[bits]()
                        feed_in_pieces(h, message[: length // 8], rng)
                        h.update_bits(message[length // 8:], length % 8)
                        self.assertEqual(h.digest(), expected)

    def test_byte_aligned_records_through_update_and_new(self):
        rng = random.Random(2)
        for bits in LENGTHS:
            for kind in ("Short", "Long"):
                for length, message, expected in kat_records(kind, bits):
                    if length % 8:
                        continue
                    with self.subTest(bits=bits, kind=kind, length=length):
                        data = message[: length // 8]
                        self.assertEqual(quilo.new(f"quilo_{bits}", data).digest(), expected)
                        h = CONSTRUCTORS[bits]()
                        feed_in_pieces(h, data, rng)
                        self.assertEqual(h.hexdigest(), expected.hex())


class AgainstLibquilo(unittest.TestCase):
    def test_random_messages_in_random_pieces(self):
        rng = random.Random(3)
        for bits in LENGTHS:
            rate = CONSTRUCTORS[bits]().block_size
            # Around every block boundary of the first four blocks, and longer.
            lengths = [k * rate + d for k in range(5) for d in (-1, 0, 1) if k * rate + d >= 0]
            lengths += [rng.randrange(20000) for _ in range(20)] + [300000]
            for n in lengths:
                message = rng.randbytes(n)
                with self.subTest(bits=bits, n=n):
                    h = CONSTRUCTORS[bits]()
                    feed_in_pieces(h, message, rng)
                    self.assertEqual(h.digest(), libquilo_hash(bits, message))

    def test_copy_mid_stream_goes_on_independently(self):
        rng = random.Random(4)
        for bits in LENGTHS:
            with self.subTest(bits=bits):
                prefix, left, right = rng.randbytes(1000), rng.randbytes(77), rng.randbytes(5000)
                h = CONSTRUCTORS[bits](prefix)
                c = h.copy()
                self.assertEqual(c.digest(), h.digest())
                h.update(left)
                c.update(right)
                self.assertEqual(h.digest(), libquilo_hash(bits, prefix + left))
                self.assertEqual(c.digest(), libquilo_hash(bits, prefix + right))
                self.assertEqual((c.name, c.digest_size, c.block_size),
                                 (h.name, h.digest_size, h.block_size))

    def test_digest_does_not_end_the_message(self):
        h = quilo.quilo_768(b"ab")
        self.assertEqual(h.digest(), h.digest())
        h.update(b"c")
        self.assertEqual(h.digest(), libquilo_hash(768, b"abc"))


class AgainstQuilosum(unittest.TestCase):
    def test_files_in_random_pieces(self):
        rng = random.Random(5)
        with tempfile.TemporaryDirectory() as tmp:
            messages, paths = [], []
            for i, n in enumerate([0, 1, 63, 64, 127, 128, 191, 192, 193, 4096, 100003]):
                messages.append(rng.randbytes(n))
                paths.append(os.path.join(tmp, f"m{i}"))
                with open(paths[-1], "wb") as f:
                    f.write(messages[-1])
            for bits in LENGTHS:
                expected = quilosum(bits, paths)
                for message, digest in zip(messages, expected):
                    with self.subTest(bits=bits, n=len(message)):
                        h = CONSTRUCTORS[bits]()
                        feed_in_pieces(h, message, rng)
                        self.assertEqual(h.digest(), digest)

    def test_bit_lengths(self):
        rng = random.Random(6)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "m")
            data = rng.randbytes(400)
            with open(path, "wb") as f:
                f.write(data)
            for bits in LENGTHS:
                for nbits in (1, 7, 13, 8 * 64 - 1, 8 * 128 + 3, 8 * 192 - 1, 8 * 192 + 5, 3000):
                    with self.subTest(bits=bits, nbits=nbits):
                        h = CONSTRUCTORS[bits]()
                        h.update_bits(data, nbits)
                        self.assertEqual([h.digest()], quilosum(bits, [path], nbits))


if __name__ == "__main__":
    unittest.main()
