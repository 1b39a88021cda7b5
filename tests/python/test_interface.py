# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""The hashlib protocol: names, sizes, constructors, the buffers accepted,
file_digest, and the errors hashlib raises in the same places."""

import array
import ctypes
import hashlib
import io
import mmap
import tempfile
import unittest

import quilo
from quilo_support import CONSTRUCTORS, LENGTHS, libquilo_hash

MESSAGE = bytes(range(256)) * 3


class Protocol(unittest.TestCase):
    def test_names_and_sizes(self):
        # (constructor, name, digest_size, block_size = the rate in bytes)
        table = [
            (quilo.quilo_512, "quilo_512", 64, 192),
            (quilo.quilo_768, "quilo_768", 96, 128),
            (quilo.quilo_1024, "quilo_1024", 128, 64),
        ]
        for constructor, name, digest_size, block_size in table:
            with self.subTest(name=name):
                h = constructor()
                self.assertEqual((h.name, h.digest_size, h.block_size),
                                 (name, digest_size, block_size))
                self.assertEqual(len(h.digest()), digest_size)
                self.assertEqual(len(h.hexdigest()), 2 * digest_size)
                self.assertIn(name, repr(h))
        self.assertEqual(set(quilo.algorithms_available), {"quilo_512", "quilo_768", "quilo_1024"})

    def test_new_takes_each_spelling(self):
        for bits in LENGTHS:
            expected = libquilo_hash(bits, MESSAGE)
            for name in (f"quilo_{bits}", f"quilo-{bits}", f"QUILO-{bits}"):
                with self.subTest(name=name):
                    h = quilo.new(name, MESSAGE)
                    self.assertEqual(h.name, f"quilo_{bits}")
                    self.assertEqual(h.digest(), expected)
                    self.assertEqual(quilo.new(name, data=MESSAGE).digest(), expected)

    def test_constructor_arguments_as_in_hashlib(self):
        expected = libquilo_hash(512, MESSAGE)
        self.assertEqual(quilo.quilo_512(data=MESSAGE).digest(), expected)
        self.assertEqual(quilo.quilo_512(MESSAGE, usedforsecurity=False).digest(), expected)
        self.assertEqual(quilo.quilo_512().digest(), libquilo_hash(512, b""))

    def test_file_digest(self):
        for bits in LENGTHS:
            with self.subTest(bits=bits):
                data = MESSAGE * 500  # larger than file_digest's read size
                h = hashlib.file_digest(io.BytesIO(data), CONSTRUCTORS[bits])
                self.assertEqual(h.digest(), libquilo_hash(bits, data))
        # By name, as hashlib.new would take it.
        h = hashlib.file_digest(io.BytesIO(MESSAGE), lambda: quilo.new("quilo-768"))
        self.assertEqual(h.digest(), libquilo_hash(768, MESSAGE))

    def test_engine_is_named(self):
        self.assertIn(quilo.engine(), ("portable", "avx2", "avx512"))


class Buffers(unittest.TestCase):
    def test_every_contiguous_buffer(self):
        expected = libquilo_hash(512, MESSAGE)
        with tempfile.TemporaryFile() as f:
            f.write(MESSAGE)
            f.flush()
            with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
                buffers = {
                    "bytes": MESSAGE,
                    "bytearray": bytearray(MESSAGE),
                    "memoryview": memoryview(MESSAGE),
                    # A C-contiguous view of items wider than a byte: its bytes.
                    "array": array.array("I", MESSAGE),
                    "memoryview of 2-D": memoryview(MESSAGE).cast("B", (3, 256)),
                    "mmap": mapped,
                }
                for kind, buffer in buffers.items():
                    with self.subTest(kind=kind):
                        self.assertEqual(quilo.quilo_512(buffer).digest(), expected)
                        h = quilo.quilo_512()
                        h.update(buffer)
                        self.assertEqual(h.digest(), expected)

    def test_contiguous_slice_of_a_view(self):
        h = quilo.quilo_512(memoryview(MESSAGE)[10:500])
        self.assertEqual(h.digest(), libquilo_hash(512, MESSAGE[10:500]))


class Errors(unittest.TestCase):
    def test_text_and_non_buffers_are_type_errors(self):
        for bad in ("abc", 12, None, [1, 2]):
            with self.subTest(bad=bad):
                with self.assertRaises(TypeError):
                    quilo.quilo_512(bad)
                with self.assertRaises(TypeError):
                    quilo.quilo_512().update(bad)
                with self.assertRaises(TypeError):
                    quilo.quilo_512().update_bits(bad, 0)

    def test_strided_buffer_is_refused(self):
        # Every other byte: hashing its memory as it lies would hash the
        # wrong message.
        strided = memoryview(MESSAGE)[::2]
        h = quilo.quilo_512(b"x")
        with self.assertRaises(BufferError):
            h.update(strided)
        with self.assertRaises(BufferError):
            quilo.quilo_512(strided)
        self.assertEqual(h.digest(), libquilo_hash(512, b"x"))

    def test_unknown_names(self):
        for name in ("sha512", "quilo_256", "quilo", ""):
            with self.subTest(name=name):
                with self.assertRaises(ValueError):
                    quilo.new(name)
        with self.assertRaises(TypeError):
            quilo.new(b"quilo_512")

    def test_nothing_follows_a_partial_byte(self):
        h = quilo.quilo_512()
        h.update_bits(b"\xa0", 3)
        before = h.digest()
        for add in (lambda: h.update(b"x"), lambda: h.update_bits(b"\xff", 1),
                    lambda: h.update_bits(b"\xff\xff", 16)):
            with self.assertRaises(ValueError):
                add()
        # Empty updates still do nothing, and the message is unchanged.
        h.update(b"")
        h.update_bits(b"", 0)
        self.assertEqual(h.digest(), before)
        self.assertEqual(h.copy().digest(), before)

    def test_bit_count_out_of_range(self):
        h = quilo.quilo_512(b"a")
        for nbits in (-1, 17, 2 ** 70):
            with self.subTest(nbits=nbits):
                with self.assertRaises(ValueError):
                    h.update_bits(b"ab", nbits)
        with self.assertRaises(TypeError):
            h.update_bits(b"ab", 1.0)
        self.assertEqual(h.digest(), libquilo_hash(512, b"a"))

    def test_bit_length_past_64_bits(self):
        # No memory holds 2**61 bytes, but a buffer may claim them: a ctypes
        # array laid over a small block. Only its first bytes may be read.
        block = ctypes.create_string_buffer(b"\xa5" * 16)

        def claims(n):
            return memoryview((ctypes.c_char * n).from_address(ctypes.addressof(block)))

        # 8 * n wraps to 0 and to 8: refused before anything is read.
        for n in (2 ** 61, 2 ** 61 + 1):
            with self.subTest(n=n):
                with self.assertRaises(OverflowError):
                    quilo.quilo_512(claims(n))
                h = quilo.quilo_512(b"a")
                with self.assertRaises(OverflowError):
                    h.update(claims(n))
                self.assertEqual(h.digest(), libquilo_hash(512, b"a"))
        # A bit count that fits is taken, however long the buffer claims to be.
        h = quilo.quilo_512()
        h.update_bits(claims(2 ** 61), 8)
        self.assertEqual(h.digest(), libquilo_hash(512, b"\xa5"))
        self.assertIsNotNone(block)


if __name__ == "__main__":
    unittest.main()
