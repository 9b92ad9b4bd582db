#!/usr/bin/env python3
"""Lines of made-up addresses for training the address model: one address a line (now and then a
lone word or a number instead), of random syllables, figures and separators, with the runs OCR
confuses (ll, il, rn, cl, oo) put into names on purpose. No name comes from a list: the model is to
read what is printed, not what is likely.

usage: make_lines.py SEED COUNT FIGURE_SHARE > lines.txt
FIGURE_SHARE: how many local parts end in figures (0 to 1)."""
import random
import sys

seed, count, figure_share = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
r = random.Random(seed)
CONSONANTS = "bcdfghjklmnprstvwz"
VOWELS = "aeiouy"
TOP_LEVEL = ("com org net de uk fr nl se io info eu ch at it es dk no fi be pl cz travel online museum "
             "co.uk org.uk com.au ac.nz").split()


def syllable():
    return r.choice(CONSONANTS) + r.choice(VOWELS) + (r.choice(CONSONANTS) if r.random() < 0.5 else "")


def name():
    n = "".join(syllable() for _ in range(r.randint(1, 3)))
    if r.random() < 0.3:
        i = r.randint(0, len(n))
        n = n[:i] + r.choice(["ll", "l", "il", "li", "ill", "oo", "ss", "rn", "m", "ri", "cl", "d", "lli"]) + n[i:]
    return n


def figures():
    return "".join(r.choice("0123456789") for _ in range(r.randint(1, 3)))


def local_part():
    p = name()
    if r.random() < 0.4:
        p = r.choice("abcdefghijklmnoprstvw") + r.choice("._") + p
    if r.random() < 0.3:
        p += r.choice(".-_") + name()
    if r.random() < figure_share:
        p += figures()
    if r.random() < 0.1:
        p = figures() + p
    return p


def label():
    l = name()
    if r.random() < 0.25:
        l += figures()
    if r.random() < 0.15:
        l += "-" + name()
    if r.random() < 0.1:
        if r.random() < 0.5:
            l = r.choice(["mx1", "mx2", "l1nk", "pixel1", "ll", "11", "10", "101"]) + "-" + l
        else:
            l += r.choice(["1", "11", "l1", "01"])
    return l


def address():
    domain = ".".join(label() for _ in range(r.randint(1, 3)))
    return local_part() + "@" + domain + "." + r.choice(TOP_LEVEL)


lines = []
for _ in range(count):
    lines.append(address() if r.random() < 0.8
                 else r.choice([name(), figures(), "mail", "to", "at", "or", name() + ","]))
print("\n".join(lines))
