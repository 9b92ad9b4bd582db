#!/usr/bin/env python3
"""Makes harder scanned pages with known addresses: a held-out set that OCR is judged on and never
tuned on, and a tuning set of the same kind in other fonts.

make_heldout.py heldout DIR   32 pages in Bookman, Palatino, New Century Schoolbook, Helvetica Narrow
                              and Avant Garde (URW Bookman, P052, C059, Nimbus Sans Narrow, URW
                              Gothic), none of which the tuning pages use
make_heldout.py tuning DIR    16 pages of the same kinds in Times, Helvetica and Courier, the fonts
                              of make_scans.py's pages
make_heldout.py more DIR      32 more tuning pages in those fonts, with other addresses and scans
make_heldout.py faces DIR     24 more tuning pages in those fonts set bold and italic
make_heldout.py fonts DIR     32 more tuning pages in TrueType faces that groff cannot use: DejaVu
                              Sans, Serif, Sans Mono, Sans Condensed and Serif Condensed, and
                              Liberation Sans Narrow, laid out by truetype_page.py as groff lays out
                              the others and drawn with ImageMagick
make_heldout.py fonts2 DIR    32 more tuning pages drawn the same way in Liberation Serif, Sans and
                              Mono, FreeSerif, FreeSans, FreeMono, Noto Sans and Noto Serif
make_heldout.py fonts3 DIR    32 more pages in those faces, with other addresses and scans
make_heldout.py fonts4 DIR    32 more tuning pages drawn the same way in ten more faces: Lato, Open
                              Sans, Linux Libertine, EB Garamond, Carlito, Caladea, Cantarell,
                              Quicksand, Roboto Condensed and Gentium
make_heldout.py fonts5 DIR    32 more pages in those faces, with other addresses and scans

Each page is a grey JPEG scanned at 150, 200, 240 or 300 dpi, turned by up to 3 degrees, with noise
and the artefacts of JPEG compression. Pages are contact lists, letters whose running text wraps
addresses after a hyphen or a dot at the end of a line (as a word processor wraps a long address),
or either of them in two columns. DIR/truth.txt lists "file<TAB>address" for every address a reader
sees whole on a page, an address wrapped over two lines counting as the whole address.
DIR/wrapped.txt lists the addresses that were wrapped, as the typeset text shows them.

The output depends only on this script and groff, ghostscript, poppler-utils and ImageMagick, and
for the fonts pages on fonts-dejavu-core, fonts-dejavu-extra and fonts-liberation, and for the fonts2
pages on fonts-liberation, fonts-freefont-ttf and fonts-noto-core, and for the fonts4 pages on fonts-lato,
fonts-open-sans, fonts-linuxlibertine, fonts-ebgaramond, fonts-crosextra-carlito,
fonts-crosextra-caladea, fonts-cantarell, fonts-quicksand, fonts-roboto-unhinted and fonts-sil-gentium.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

import truetype_page
from make_scans import render, run

FIRST = ["lilly", "oliver", "ollie", "bill", "noel", "lola", "isla", "milo", "leila", "olof", "elli", "wilma",
         "camille", "illya", "joel", "paolo", "nell", "lou", "ottilie", "gillian", "marco", "sofia", "yann",
         "bertil", "aino", "kalle", "dolores", "oona", "emil", "hallie"]
LAST = ["hollis", "lindqvist", "okoro", "villalobos", "mcallister", "oldfield", "bellini", "lowell",
        "holm", "kowalski", "o-neill", "ellwood", "dijkstra", "silva", "wallin", "achebe", "hill",
        "olsson", "moll", "tollefsen", "vlahos", "bloom", "lillie", "rosello", "ilves", "leroux"]
ROLES = ["office", "info", "billing-desk", "hello", "orders", "lab-1", "support-team", "press.office",
         "help-desk", "admissions", "noreply", "sales01", "team10", "studio-101", "lost-and-found",
         "the.library", "webmaster", "hr.dept", "accounts-payable", "ops-2024"]
LABELS = ["kestrel", "oldmill", "bluefin", "lowfield", "hill-top", "tollgate", "olive-grove", "pixel11",
          "loom", "alder", "willow-lane", "stillwater", "polar-lab", "cobalt", "mill-pond", "hollow-oak",
          "lumen", "coolio", "ollo", "lindholm", "nord-l1nk", "atelier-10", "solo", "flint", "wool-ll",
          "belltower", "oolong", "gallery-101", "idle-loop", "lilac"]
SUBDOMAINS = ["mail", "lists", "post", "eu", "dept.physics", "staff", "alumni", "mx1", "in", "office"]
TOPS = ["de", "io", "co.uk", "org.uk", "com", "org", "net", "info", "eu", "nl", "ch", "travel", "museum",
        "online", "fi", "com.au", "ac.nz", "se"]
PROSE = [
    "The committee met on Tuesday to review the plans for the new reading room and the archive.",
    "Delivery of the second batch has been moved to the week after next, as agreed by telephone.",
    "All forms must be signed by both parties and returned before the end of the quarter.",
    "Our volunteers will collect the boxes from the main entrance between ten and four o'clock.",
    "Please keep a copy of this letter for your records and quote the reference number 4471-B.",
    "The library will be closed for renovation from 1 July; the reading room stays open.",
    "Travel costs are paid back within 30 days of receiving the receipts.",
    "We look forward to seeing you at the autumn meeting in the old town hall.",
    "The figures for the last year show 1,250 members, up from 1,100 the year before.",
    "Should you have any further questions, the people below will be glad to help.",
]
TITLES = ["Members and contacts", "Minutes of the meeting", "Notice to all members", "Contacts for the season",
          "Letter to the committee"]
HELDOUT_FONTS = ["BM", "P", "N", "HN", "A"]
TUNING_FONTS = ["T", "H", "C"]
# Faces that groff cannot use, by ImageMagick's names; none of them is a held-out face.
TRUETYPE_FACES = ["DejaVu-Sans", "DejaVu-Serif", "DejaVu-Sans-Mono", "DejaVu-Sans-Condensed",
                  "DejaVu-Serif-Condensed", "Liberation-Sans-Narrow"]
# More of them, from fonts-liberation, fonts-freefont-ttf and fonts-noto-core.
TRUETYPE_FACES_2 = ["Liberation-Serif", "Liberation-Sans", "Liberation-Mono", "FreeSerif", "FreeSans", "FreeMono",
                    "Noto-Sans-Regular", "Noto-Serif-Regular"]
# And more, of other kinds: geometric, humanist and condensed sans, old-style serifs.
TRUETYPE_FACES_3 = ["Lato-Regular", "Open-Sans", "Linux-Libertine-O", "EB-Garamond-12-Regular", "Carlito",
                    "Caladea-Regular", "Cantarell-Regular", "Quicksand-Regular", "Roboto-Condensed", "Gentium"]


def local_part(rng):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    return rng.choice([f"{first}.{last}", f"{first[0]}.{last}", f"{first}-{last}", f"{first}_{last}",
                       f"{last}{rng.randint(1, 99)}", f"{first}.{last}{rng.randint(1, 9)}", f"{first[0]}{last}",
                       rng.choice(ROLES), f"{first}.{rng.choice(ROLES)}"])


def domain(rng):
    name = rng.choice(LABELS)
    if rng.random() < 0.35:
        name = f"{rng.choice(SUBDOMAINS)}.{name}"
    return f"{name}.{rng.choice(TOPS)}"


def address(rng):
    return f"{local_part(rng)}@{domain(rng)}"


def breakable(address_text):
    """The address with a groff break point after each dot, so that a line that fills up wraps it
    there (no hyphen is added), as word processors wrap long addresses; groff wraps after a hyphen
    of its own accord."""
    return address_text.replace(".", ".\\:")


def fresh(rng, taken):
    a = address(rng)
    while a in taken:
        a = address(rng)
    taken.add(a)
    return a


def contact_lines(rng, count, taken):
    """Entries of a contact list, one a line (filled, so that a long entry wraps in a narrow column):
    returns (groff lines, addresses)."""
    lines, addresses = [], []
    for i in range(count):
        a = fresh(rng, taken)
        addresses.append(a)
        name = f"{rng.choice(FIRST).title()} {rng.choice(LAST).title()}"
        style = rng.randrange(5)
        if style == 0:
            entry = f"{name}, tel. {rng.randint(200, 999)} {rng.randint(1000, 9999)}, {a}"
        elif style == 1:
            entry = f"E-mail: {a}"
        elif style == 2:
            entry = f"{name} <{a}>"
        elif style == 3:
            entry = f"{a} (room {rng.randint(1, 40)}{rng.choice('ABC')})"
        else:
            entry = f"{name}: {a}; fax {rng.randint(200, 999)} {rng.randint(1000, 9999)}"
        if rng.random() < 0.3:
            lines += wrapped(rng, entry, a)
        else:
            lines += [entry.replace(a, breakable(a)), ".br"]
        if rng.random() < 0.3:
            lines += [rng.choice(PROSE), ".br"]
    return lines, addresses


def wrapped(rng, entry, address_text):
    """The entry wrapped after a hyphen or a dot of its address, as a narrow list column would."""
    points = [i + 1 for i, c in enumerate(address_text) if c in "-."]
    if not points:
        return [entry, ".br"]
    at = entry.index(address_text) + rng.choice(points)
    return [entry[:at], ".br", entry[at:], ".br"]


def paragraph_lines(rng, count, taken):
    """Running text (filled) naming addresses, which may wrap after a hyphen or a dot."""
    addresses, sentences = [], []
    for _ in range(count):
        a = fresh(rng, taken)
        addresses.append(a)
        sentences.append(rng.choice(PROSE))
        sentences.append(rng.choice([
            f"Questions about the schedule go to {breakable(a)} who answers within two days.",
            f"For the application forms write to {breakable(a)} and mention the reference.",
            f"The treasurer, reachable at {breakable(a)}, keeps the receipts.",
            f"Send the signed copies to {breakable(a)} before the deadline.",
            f"You can also reach the coordinator at {breakable(a)} in the mornings.",
        ]))
    return [" ".join(sentences)], addresses


def block(rng, kind, count, taken):
    if kind == "list":
        lines, addresses = contact_lines(rng, count, taken)
        return [".fi", ".ad l", ".hy 0", *lines], addresses
    lines, addresses = paragraph_lines(rng, count, taken)
    return [".fi", ".ad l", ".hy 0", *lines, ".br"], addresses


def page_parts(rng, kind, columns, count, taken):
    """The title, the blocks of groff lines (one, or two for two columns) and the addresses of a page."""
    title = rng.choice(TITLES)
    if columns == 1:
        body, addresses = block(rng, kind, count, taken)
        return title, [body], addresses
    half = count // 2
    left, first = block(rng, kind, half, taken)
    right, second = block(rng, kind, count - half, taken)
    return title, [left, right], first + second


def page_source(title, blocks, font, size):
    family, _, face = font.partition(":")  # "T:B" is Times in bold
    head = [f".fam {family}", *([f".ft {face}"] if face else []), f".ps {size}", f".vs {size + 3}",
            ".po 0.8i", ".ll 6.9i", f".ps {size + 3}", ".nf", title, ".fi", f".ps {size}", ".sp"]
    if len(blocks) == 1:
        return "\n".join(head + blocks[0]) + "\n"
    gutter = 0.3
    width = (6.9 - gutter) / 2
    body = [".mk", f".ll {width:.2f}i", *blocks[0], ".rt", f".po {0.8 + width + gutter:.2f}i", *blocks[1]]
    return "\n".join(head + body) + "\n"


def groff_page(work, name, title, blocks, font, size, dpi):
    """Typesets the page with groff and renders it to a grey PNG in `work`: returns the PNG and the
    page's text, a line of text a line."""
    png = render(work, name, page_source(title, blocks, font, size), dpi)
    text = subprocess.run(["pdftotext", "-raw", os.path.join(work, name + ".pdf"), "-"],
                          check=True, capture_output=True, text=True).stdout
    return png, text.replace("\u2010", "-").replace("\u2212", "-")


def wrapped_in(page_text, addresses):
    """The addresses that the typeset text shows over two lines, and any it does not show at all."""
    joined = page_text.replace("\n", "")
    lines = page_text
    wrapped = [a for a in addresses if a not in lines and a in joined]
    missing = [a for a in addresses if a not in joined]
    return wrapped, missing


def make(folder, fonts, seed, pages, typeset=groff_page):
    rng = random.Random(seed)
    work = tempfile.mkdtemp()
    truth, wrapped_all, taken = [], [], set()
    dpis = [150, 200, 200, 240, 300, 300, 300, 240]
    for number in range(pages):
        font = fonts[number % len(fonts)]
        kind = "list" if number % 2 == 0 else "text"
        columns = 2 if number % 3 == 1 else 1
        dpi = dpis[number % len(dpis)]
        size = rng.choice([10, 11, 12]) if columns == 1 else rng.choice([9, 10, 11])
        count = rng.randint(10, 12)
        title, blocks, addresses = page_parts(rng, kind, columns, count, taken)
        name = f"{number + 1:02}-{kind}-{columns}col-{dpi}.jpg"
        try:
            png, page_text = typeset(work, f"page{number}", title, blocks, font, size, dpi)
        except ValueError as error:
            sys.exit(f"{name}: {error}")
        wrapped, missing = wrapped_in(page_text, addresses)
        if missing:
            sys.exit(f"{name}: not on the page: {missing}")
        angle = round(rng.uniform(-3.0, 3.0), 2)
        noise = round(rng.uniform(0.25, 0.6), 2)
        quality = rng.randint(45, 80)
        run("convert", png, "-background", "white", "-rotate", str(angle), "+repage", "-attenuate", str(noise),
            "+noise", "Gaussian", "-blur", "0x0.5", "-colorspace", "Gray", "-density", str(dpi), "-units",
            "PixelsPerInch", "-quality", str(quality), os.path.join(folder, name))
        truth += [f"{name}\t{a}" for a in addresses]
        wrapped_all += [f"{name}\t{a}" for a in wrapped]
    with open(os.path.join(folder, "truth.txt"), "w") as out:
        out.write("\n".join(truth) + "\n")
    with open(os.path.join(folder, "wrapped.txt"), "w") as out:
        out.write("\n".join(wrapped_all) + "\n")
    shutil.rmtree(work)
    print(f"{pages} pages, {len(truth)} addresses, {len(wrapped_all)} wrapped over two lines")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("heldout", "tuning", "more", "faces", "fonts", "fonts2", "fonts3", "fonts4",
                                                       "fonts5"):
        sys.exit(__doc__)
    os.makedirs(sys.argv[2], exist_ok=True)
    if sys.argv[1] == "heldout":
        make(sys.argv[2], HELDOUT_FONTS, 3007, 32)
    elif sys.argv[1] == "tuning":
        make(sys.argv[2], TUNING_FONTS, 4242, 16)
    elif sys.argv[1] == "more":
        make(sys.argv[2], TUNING_FONTS, 5151, 32)
    elif sys.argv[1] == "faces":
        make(sys.argv[2], [f"{font}:{face}" for face in "BI" for font in TUNING_FONTS], 6262, 24)
    elif sys.argv[1] == "fonts":
        make(sys.argv[2], TRUETYPE_FACES, 7373, 32, truetype_page.typeset)
    elif sys.argv[1] == "fonts2":
        make(sys.argv[2], TRUETYPE_FACES_2, 8484, 32, truetype_page.typeset)
    elif sys.argv[1] == "fonts3":
        make(sys.argv[2], TRUETYPE_FACES_2, 9595, 32, truetype_page.typeset)
    elif sys.argv[1] == "fonts4":
        make(sys.argv[2], TRUETYPE_FACES_3, 1717, 32, truetype_page.typeset)
    else:
        make(sys.argv[2], TRUETYPE_FACES_3, 2828, 32, truetype_page.typeset)
