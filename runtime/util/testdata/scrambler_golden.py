#!/usr/bin/env python3
"""Writes scrambler_golden.txt: for each password, the first 64 scrambler
keystream values (Next(0, 255) of the subtractive generator seeded with the
password), computed here independently of the C++ code, in 32-bit wrapping
arithmetic. Run from this folder: python3 scrambler_golden.py"""

MBIG = 2147483647
MSEED = 161803398


def i32(x):
    x &= 0xFFFFFFFF
    return x - 0x100000000 if x & 0x80000000 else x


class Subtractive:
    def __init__(self, seed):
        s = MBIG if seed == -2147483648 else abs(seed)
        self.a = [0] * 56
        mj = i32(MSEED - s)
        self.a[55] = mj
        mk = 1
        for i in range(1, 55):
            ii = (21 * i) % 55
            self.a[ii] = mk
            mk = i32(mj - mk)
            if mk < 0:
                mk = i32(mk + MBIG)
            mj = self.a[ii]
        for _ in range(4):
            for i in range(1, 56):
                v = i32(self.a[i] - self.a[1 + (i + 30) % 55])
                if v < 0:
                    v = i32(v + MBIG)
                self.a[i] = v
        self.inext, self.inextp = 0, 21

    def internal(self):
        self.inext = 1 if self.inext + 1 >= 56 else self.inext + 1
        self.inextp = 1 if self.inextp + 1 >= 56 else self.inextp + 1
        v = i32(self.a[self.inext] - self.a[self.inextp])
        if v == MBIG:
            v -= 1
        if v < 0:
            v = i32(v + MBIG)
        self.a[self.inext] = v
        return v

    def next_range(self, lo, hi):
        return int(self.internal() * (1.0 / MBIG) * (hi - lo)) + lo


PASSWORDS = [10000000, 75318642, 161803398, 161803399, 2147483647, 1999999999]

with open("scrambler_golden.txt", "w") as f:
    for p in PASSWORDS:
        g = Subtractive(p)
        f.write("%d:%s\n" % (p, " ".join(str(g.next_range(0, 255)) for _ in range(64))))
    # Raw draws (Next()) for seeds that wrap in the seeding, and a negative one.
    for seed in [2147483647, -2147483648, -5, 5, 0]:
        g = Subtractive(seed)
        f.write("raw %d:%s\n" % (seed, " ".join(str(g.internal()) for _ in range(16))))
