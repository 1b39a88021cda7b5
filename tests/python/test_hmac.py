# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""Python's hmac module over the quilo constructors beside QUILO-HMAC, the
OpenSSL provider's MAC (through the openssl command): the same for Quilo-512
and -768 with any key, and for Quilo-1024 with keys up to its 64-byte block.
A longer key differs there, and the one line in docs/python.md gives
QUILO-HMAC's value."""

import hmac
import os
import subprocess
import tempfile
import unittest

import quilo
from quilo_support import CONSTRUCTORS, _path

MESSAGE = bytes(range(256)) * 2


def provider_hmac(bits, key, msg):
    with tempfile.NamedTemporaryFile() as f:
        f.write(msg)
        f.flush()
        result = subprocess.run(
            [_path("QUILO_OPENSSL"), "mac", "-provider-path", _path("QUILO_PROVIDER_DIR"),
             "-provider", "quilo", "-macopt", f"digest:QUILO-{bits}", "-macopt",
             "hexkey:" + key.hex(), "-in", f.name, "QUILO-HMAC"],
            capture_output=True, text=True, check=True)
    return bytes.fromhex(result.stdout.strip())


def quilo_hmac_1024(key, msg):
    # The line in docs/python.md.
    return hmac.new(quilo.quilo_1024(key).digest()[:64] if len(key) > 64 else key, msg, quilo.quilo_1024)


class HmacBesideTheProvider(unittest.TestCase):
    def test_generic_hmac_and_quilo_hmac(self):
        # (bits, key length, whether the generic hmac module agrees)
        table = [(512, 1, True), (512, 193, True), (512, 400, True),
                 (768, 129, True), (768, 400, True),
                 (1024, 1, True), (1024, 64, True), (1024, 65, False), (1024, 128, False),
                 (1024, 200, False)]
        for bits, key_len, generic_agrees in table:
            with self.subTest(bits=bits, key_len=key_len):
                key = os.urandom(key_len)
                want = provider_hmac(bits, key, MESSAGE)
                generic = hmac.new(key, MESSAGE, CONSTRUCTORS[bits]).digest()
                self.assertEqual(generic == want, generic_agrees)
                if bits == 1024:
                    self.assertEqual(quilo_hmac_1024(key, MESSAGE).digest(), want)


if __name__ == "__main__":
    unittest.main()
