#!/usr/bin/env python3
"""Makes scanned pages with known addresses, for the OCR benchmark and the OCR test fixtures.

make_scans.py bench DIR      ten scanned pages (PNG, JPEG, TIFF, image-only PDF; 300 and 200 dpi,
                             clean and noisy, slightly turned) and DIR/truth.txt, which lists
                             "file<TAB>address" for every address each file shows; DIR/pages/ holds
                             the same pages as PNG files, as one TIFF (all.tif) and one PDF (all.pdf)
make_scans.py fixtures DIR   the small pictures the OCR tests read

Each page is typeset with groff, turned into PDF with ps2pdf, rendered with pdftoppm, turned and
given noise with ImageMagick's convert, and wrapped into PDF with img2pdf. The output depends only
on this script and those tools.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

FIRST = ["anna", "ben", "carla", "dmitri", "elena", "farid", "greta", "hugo", "ines", "jonas",
         "kira", "liam", "maya", "nils", "olga", "pavel", "quinn", "rosa", "sven", "tara",
         "ulla", "victor", "wanda", "xavier", "yusuf", "zoe"]
LAST = ["albers", "brandt", "costa", "dahl", "engel", "fischer", "gomez", "hansen", "ivanova",
        "jensen", "keller", "lorenz", "moreau", "novak", "olsen", "petrov", "quist", "richter",
        "santos", "torres", "ulrich", "vogel", "weber", "young", "zeller"]
DOMAINS = ["example.org", "example.com", "mail.example.net", "north-wind.co.uk", "blue-harbour.example",
           "lakeside.example.org", "post.example.de", "studio7.example.com", "fieldwork.example.net"]
PROSE = [
    "Thank you for your letter of last week about the delivery of the spring catalogues.",
    "We have passed your questions on to the people who look after your account.",
    "Please note that the office is closed on public holidays and on the last Friday of the month.",
    "The meeting starts at 10:30 in room 4B; bring the signed forms with you.",
    "Invoices are due within 30 days; a reminder goes out after 45 days.",
    "Our new warehouse on Harbour Road opens on 3 March, with parking for visitors.",
    "For urgent matters call +44 20 7946 0958 between 9:00 and 17:00.",
    "Prices: 12 units @ 4.50 each, 30 units @ 4.10 each, delivery included.",
]


def address(rng):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    local = rng.choice([f"{first}.{last}", f"{first[0]}{last}", f"{first}_{last}", f"{last}{rng.randint(1, 99)}",
                        f"{first}-{last}", first])
    return f"{local}@{rng.choice(DOMAINS)}"


def page_source(rng, title, count, font, size):
    """A groff page with `count` addresses among prose; returns (source, addresses)."""
    addresses = []
    lines = [f".ps {size}", f".vs {size + 4}", ".ll 6.5i", ".po 1i", f".fam {font}", ".nf", f".ps {size + 4}",
             title, f".ps {size}", ""]
    for i in range(count):
        a = address(rng)
        while a in addresses:
            a = address(rng)
        addresses.append(a)
        name = a.split("@")[0].replace(".", " ").replace("_", " ").replace("-", " ").title()
        style = i % 4
        if style == 0:
            lines.append(f"{name}, phone {rng.randint(200, 999)} {rng.randint(1000, 9999)}, {a}")
        elif style == 1:
            lines.append(f"E-mail: {a}")
        elif style == 2:
            lines.append(f"Please write to {a} for the papers.")
        else:
            lines.append(f"{name}   <{a}>")
        if rng.random() < 0.5:
            lines.append(rng.choice(PROSE))
        lines.append("")
    return "\n".join(lines) + "\n", addresses


def run(*command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def render(work, name, source, dpi):
    """Typesets `source` and renders its first page to a grey PNG at `dpi`."""
    tr, ps, pdf = (os.path.join(work, name + ext) for ext in (".tr", ".ps", ".pdf"))
    with open(tr, "w") as out:
        out.write(source)
    with open(ps, "wb") as out:
        run("groff", "-Tps", tr, stdout=out)
    run("ps2pdf", ps, pdf)
    run("pdftoppm", "-r", str(dpi), "-gray", "-png", "-singlefile", pdf, os.path.join(work, name))
    return os.path.join(work, name + ".png")


def scan(png, out, angle, noise, extra=()):
    """Turns the page by `angle` degrees and adds `noise`, as a scanner would."""
    command = ["convert", png, "-background", "white", "-rotate", str(angle), "+repage"]
    if noise:
        command += ["-attenuate", str(noise), "+noise", "Gaussian", "-blur", "0x0.6"]
    command += ["-colorspace", "Gray", *extra, out]
    run(*command)


def wrap_pdf(pictures, out):
    run("img2pdf", "--output", out, *pictures)


def make_bench(folder):
    rng = random.Random(15)
    work = tempfile.mkdtemp()
    truth = []
    # Pages that share a file name form one file: a two-page TIFF and a two-page PDF.
    # (file, dpi, angle, noise, addresses, font family, point size)
    pages = [
        ("01-letter-clean.png", 300, 0.0, 0, 5, "T", 11),
        ("02-contacts-noisy.png", 300, 1.2, 0.6, 8, "H", 10),
        ("03-form-noisy.jpg", 300, -0.8, 0.5, 6, "C", 10),
        ("04-list-noisy.tif", 300, 0.6, 0.4, 7, "T", 10),
        ("04-list-noisy.tif", 300, -0.5, 0.4, 6, "H", 11),
        ("05-minutes-noisy.pdf", 300, 0.9, 0.5, 7, "T", 11),
        ("05-minutes-noisy.pdf", 300, -1.0, 0.5, 7, "H", 10),
        ("06-clean-200.png", 200, 0.0, 0, 7, "H", 11),
        ("07-noisy-200.jpg", 200, 0.7, 0.4, 6, "T", 12),
        ("08-clean-300.png", 300, -0.4, 0, 7, "C", 11),
    ]
    scanned = {}
    for number, (name, dpi, angle, noise, count, font, size) in enumerate(pages):
        source, addresses = page_source(rng, "Contacts and notes", count, font, size)
        png = render(work, f"page{number}", source, dpi)
        page = os.path.join(work, f"page{number}-scan.png")
        scan(png, page, angle, noise, ["-density", str(dpi), "-units", "PixelsPerInch"])
        scanned.setdefault(name, []).append(page)
        truth += [f"{name}\t{a}" for a in addresses]
    # The same ten pages, losslessly, one picture each, and together as one TIFF and one PDF.
    os.makedirs(os.path.join(folder, "pages"), exist_ok=True)
    every = [page for files in scanned.values() for page in files]
    for number, page in enumerate(every):
        shutil.copy(page, os.path.join(folder, "pages", f"{number + 1:02}.png"))
    run("convert", *every, "-compress", "LZW", os.path.join(folder, "pages", "all.tif"))
    wrap_pdf(every, os.path.join(folder, "pages", "all.pdf"))
    for name, files in scanned.items():
        target = os.path.join(folder, name)
        if name.endswith(".pdf"):
            wrap_pdf(files, target)
        elif name.endswith(".tif"):
            run("convert", *files, "-compress", "LZW", target)
        elif name.endswith(".jpg"):
            run("convert", files[0], "-quality", "80", target)
        else:
            shutil.copy(files[0], target)
    with open(os.path.join(folder, "truth.txt"), "w") as out:
        out.write("\n".join(truth) + "\n")
    shutil.rmtree(work)


def card(rng, count, font, size, title):
    source, addresses = page_source(rng, title, count, font, size)
    return source.replace(".ll 6.5i", ".ll 4i"), addresses


def make_fixtures(folder):
    """Small pictures: a clean PNG card, a noisy turned JPEG, a two-page TIFF, an image-only PDF
    (two pages, the second blank), an image-only PDF with no text at all, and a PDF whose scanned
    page lies between two typed ones."""
    rng = random.Random(1516)
    work = tempfile.mkdtemp()
    truth = []

    def cropped(name, count, font, size, dpi=300):
        source, addresses = card(rng, count, font, size, "Contacts")
        png = render(work, name, source, dpi)
        trimmed = os.path.join(work, name + "-trim.png")
        run("convert", png, "-trim", "-bordercolor", "white", "-border", "40", "+repage", trimmed)
        return trimmed, addresses

    png, addresses = cropped("card", 3, "H", 11)
    scan(png, os.path.join(folder, "card.png"), 0, 0, ["-density", "300", "-units", "PixelsPerInch", "-depth", "8"])
    truth += [f"card.png\t{a}" for a in addresses]

    png, addresses = cropped("note", 3, "H", 12)
    scan(png, os.path.join(folder, "note-noisy.jpg"), 1.0, 0.5,
         ["-density", "300", "-units", "PixelsPerInch", "-quality", "70"])
    truth += [f"note-noisy.jpg\t{a}" for a in addresses]

    first, a1 = cropped("tiff1", 2, "T", 11)
    second, a2 = cropped("tiff2", 2, "H", 11)
    run("convert", first, second, "-threshold", "60%", "-density", "300", "-units", "PixelsPerInch",
        "-compress", "Group4", os.path.join(folder, "two-pages.tif"))
    truth += [f"two-pages.tif\t{a}" for a in a1 + a2]

    png, addresses = cropped("scanpdf", 2, "H", 11)
    bilevel = os.path.join(work, "scanpdf-1.png")
    blank = os.path.join(work, "blank.png")
    run("convert", png, "-rotate", "0.6", "-threshold", "60%", "-density", "300", "-units", "PixelsPerInch", bilevel)
    run("convert", "-size", "600x300", "xc:white", "-density", "300", "-units", "PixelsPerInch", "-type", "Bilevel",
        blank)
    wrap_pdf([bilevel, blank], os.path.join(folder, "scanned.pdf"))
    truth += [f"scanned.pdf\t{a}" for a in addresses]
    wrap_pdf([blank], os.path.join(folder, "blank-scan.pdf"))

    # A text page, then the scanned page, then another text page: one PDF that mixes both.
    texts = []
    for name, text in (("first", "Typed first page: office@example.com"), ("last", "Typed last page: last.page@example.net")):
        render(work, name, f".nf\n{text}\n", 72)
        texts.append(os.path.join(work, name + ".pdf"))
    scanned_page = os.path.join(work, "scanned-page.pdf")
    wrap_pdf([bilevel], scanned_page)
    run("pdfunite", texts[0], scanned_page, texts[1], os.path.join(folder, "mixed.pdf"))
    truth += [f"mixed.pdf\t{a}" for a in ["office@example.com", *addresses, "last.page@example.net"]]

    truth += [f"wrapped.jpg\t{a}" for a in make_wrapped(folder)]

    # Scans cut from pages made elsewhere (figure-as-letter.jpg from page 11 of the "fonts2" pages of
    # make_heldout.py, read-twice.png, split-name.jpg) keep their lines.
    listed = os.path.join(folder, "scans-truth.txt")
    made = {line.split("\t")[0] for line in truth}
    if os.path.exists(listed):
        with open(listed) as old:
            truth += [line.rstrip("\n") for line in old if line.split("\t")[0] not in made]
    with open(listed, "w") as out:
        out.write("\n".join(truth) + "\n")
    shutil.rmtree(work)


def make_wrapped(folder):
    """A noisy, slightly turned JPEG of running text whose two addresses wrap at a line's end, after a
    hyphen and after a dot of the domain; returns the addresses."""
    work = tempfile.mkdtemp()
    source = "\n".join([".ps 11", ".vs 15", ".ll 3.2i", ".po 0.3i", ".fam H", ".nf",
                         "For the forms write to the kestrel-",
                         "team@lowfield.example.org office or",
                         "to maya.jensen@mail.fieldwork.",
                         "example.net before the deadline.", ""])
    png = render(work, "wrapped", source, 300)
    trimmed = os.path.join(work, "wrapped-trim.png")
    run("convert", png, "-trim", "-bordercolor", "white", "-border", "40", "+repage", trimmed)
    scan(trimmed, os.path.join(folder, "wrapped.jpg"), 0.8, 0.4,
         ["-density", "300", "-units", "PixelsPerInch", "-quality", "75"])
    shutil.rmtree(work)
    return ["kestrel-team@lowfield.example.org", "maya.jensen@mail.fieldwork.example.net"]


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("bench", "fixtures"):
        sys.exit(__doc__)
    os.makedirs(sys.argv[2], exist_ok=True)
    (make_bench if sys.argv[1] == "bench" else make_fixtures)(sys.argv[2])
