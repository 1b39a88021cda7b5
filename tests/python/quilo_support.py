# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""What the Python tests share: the known-answer files, libquilo itself
through ctypes, and quilosum, as the build passes them in the environment."""

import ctypes
import os
import subprocess

import quilo

LENGTHS = (512, 768, 1024)
CONSTRUCTORS = {512: quilo.quilo_512, 768: quilo.quilo_768, 1024: quilo.quilo_1024}


def _path(variable):
    value = os.environ.get(variable)
    if not value:
        raise RuntimeError(variable + " is not set; run the tests through ctest")
    return value


def kat_records(kind, bits):
    """(bit length, message, digest) of every record of a known-answer file."""
    records = []
    length = message = None
    with open(os.path.join(_path("QUILO_KAT_DIR"), f"{kind}MsgKAT_{bits}.txt")) as f:
        for line in f:
            key, _, value = line.partition(" = ")
            value = value.strip()
            if key == "Len":
                length = int(value)
            elif key == "Msg":
                message = bytes.fromhex(value)
            elif key == "MD":
                records.append((length, message, bytes.fromhex(value)))
    return records


_libquilo = None


def libquilo_hash(bits, data):
    """The digest from libquilo's one-call quilo_hash."""
    global _libquilo
    if _libquilo is None:
        _libquilo = ctypes.CDLL(_path("QUILO_LIBQUILO"))
        _libquilo.quilo_hash.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_size_t,
                                         ctypes.c_char_p]
        _libquilo.quilo_hash.restype = ctypes.c_int32
    out = ctypes.create_string_buffer(bits // 8)
    status = _libquilo.quilo_hash(bits, bytes(data), len(data), out)
    if status != 0:
        raise RuntimeError(f"quilo_hash returned {status}")
    return out.raw


def quilosum(bits, paths, nbits=None):
    """The digests quilosum prints for files, in order."""
    command = [_path("QUILO_QUILOSUM"), "-a", str(bits)]
    if nbits is not None:
        command += ["--bits", str(nbits)]
    result = subprocess.run(command + list(paths), capture_output=True, text=True, check=True)
    # Each line is "<hex>  <name>".
    return [bytes.fromhex(line.split()[0]) for line in result.stdout.splitlines()]
