# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""Threads: large inputs are hashed without the GIL, so two threads really
hash at once, on separate objects or on one."""

import random
import threading
import unittest

from quilo_support import CONSTRUCTORS, LENGTHS, libquilo_hash


def run_together(*targets):
    """Runs each target in its own thread, started together; re-raises the
    first failure."""
    start = threading.Barrier(len(targets))
    errors = []

    def body(target):
        try:
            start.wait()
            target()
        except BaseException as e:  # reported by the main thread
            errors.append(e)

    threads = [threading.Thread(target=body, args=(t,)) for t in targets]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]


class Threads(unittest.TestCase):
    def test_two_threads_two_objects(self):
        rng = random.Random(7)
        data = [rng.randbytes(3 << 20), rng.randbytes((3 << 20) + 17)]
        for bits in LENGTHS:
            with self.subTest(bits=bits):
                expected = [libquilo_hash(bits, d) for d in data]
                results = [[], []]

                def work(i):
                    for _ in range(3):
                        h = CONSTRUCTORS[bits]()
                        for start in range(0, len(data[i]), 1 << 20):
                            h.update(data[i][start:start + (1 << 20)])
                        results[i].append(h.digest())
                        results[i].append(CONSTRUCTORS[bits](data[i]).digest())

                run_together(lambda: work(0), lambda: work(1))
                self.assertEqual(results, [[expected[0]] * 6, [expected[1]] * 6])

    def test_two_threads_one_object(self):
        # Both threads append the same chunk, so any order of whole updates
        # gives the same message; an update torn by the other thread does not.
        chunk = random.Random(8).randbytes(300001)
        rounds = 8
        for bits in LENGTHS:
            with self.subTest(bits=bits):
                h = CONSTRUCTORS[bits](b"prefix")
                snapshots = []

                def append():
                    for _ in range(rounds):
                        h.update(chunk)

                def observe():
                    # Small calls that hold the GIL, meanwhile: each must see
                    # a whole number of chunks.
                    for _ in range(rounds):
                        snapshots.append(h.copy())

                run_together(append, append, observe)
                self.assertEqual(h.digest(), libquilo_hash(bits, b"prefix" + chunk * 2 * rounds))
                # Each copy was taken between whole updates.
                boundaries = {libquilo_hash(bits, b"prefix" + chunk * k) for k in range(2 * rounds + 1)}
                for snapshot in snapshots:
                    self.assertIn(snapshot.digest(), boundaries)

if __name__ == "__main__":
    unittest.main()
