"""Typesets a page of make_heldout.py's kind in a TrueType face, which groff cannot use, and draws it
with ImageMagick.

The page's blocks come as groff input, as make_heldout.py writes it for groff: text lines, the fill
requests .fi, .ad l and .hy 0, the break .br and the break point \\: after an address's dots. They are
filled into lines as groff fills them: greedily, a line ending at a space, at a break point or after a
hyphen (which stays at the end of the line; no hyphen is added at a break point), the latest that
still fits. The geometry is the groff pages': a 0.8 inch margin, a 6.9 inch line, two columns
0.3 inch apart, the title 3 points larger than the text, lines 3 points further apart than the size.
"""
import os
import re
import subprocess

PAGE_WIDTH, PAGE_HEIGHT = 8.5, 11.0  # Letter, in inches
MARGIN, MEASURE, GUTTER = 0.8, 6.9, 0.3
FOOT = 0.5  # inches left free below the last line, so that a turned scan keeps every address
FILL_REQUESTS = {".fi", ".ad l", ".hy 0"}
BREAK_POINT = "\\:"


def escaped(text):
    """`text` as -annotate takes it literally: it reads percent and backslash escapes, and a text
    that starts with @ as the name of a file to read the text from."""
    text = text.replace("\\", "\\\\").replace("%", "%%")
    return "\\" + text if text.startswith("@") else text


class Widths:
    """Advance widths in pixels of strings set in one face, size and resolution. ImageMagick reports
    them in its annotate log; one call measures a whole page's words, since a call per word would
    take minutes over a set of pages."""

    def __init__(self, face, size, dpi):
        self.setting = ["-font", face, "-pointsize", str(size), "-density", str(dpi)]
        self.known = {}
        # The log leaves out text that is only spaces, so a space is the difference of two words.
        self.measure(["n n", "nn"])
        self.space = self("n n") - self("nn")

    def measure(self, strings):
        wanted = sorted({s for s in strings if s not in self.known})
        if not wanted:
            return
        command = ["convert", "-debug", "annotate", *self.setting, "xc:"]
        for text in wanted:
            command += ["-annotate", "+0+0", escaped(text)]
        log = subprocess.run([*command, "null:"], check=True, capture_output=True, text=True).stderr
        advances = [int(float(x)) for x in re.findall(r"Metrics: text: .*; origin: (-?[\d.]+),", log)]
        if len(advances) != len(wanted):
            raise RuntimeError(f"ImageMagick measured {len(advances)} of {len(wanted)} strings")
        self.known.update(zip(wanted, advances))

    def __call__(self, text):
        return self.known[text]


def segments(groff_lines):
    """The runs of text between breaks: groff joins the text lines of a run with a space."""
    runs, current = [], []
    for line in groff_lines:
        if line == ".br":
            if current:
                runs.append(" ".join(current))
            current = []
        elif line in FILL_REQUESTS:
            continue
        elif line.startswith((".", "'")):
            raise ValueError(f"groff request this page cannot set: {line}")
        else:
            current.append(line)
    if current:
        runs.append(" ".join(current))
    return runs


def pieces(word):
    """The word cut at its break points: after each \\: and after each hyphen that ends no word."""
    return [piece for part in word.split(BREAK_POINT) for piece in re.split(r"(?<=-)(?=.)", part) if piece]


def spans(word):
    """Every text that a line may take from the word: a run of its pieces."""
    cut = pieces(word)
    return ["".join(cut[i:j]) for i in range(len(cut)) for j in range(i + 1, len(cut) + 1)]


def fill(run, width, space, line_width):
    """The run filled into lines no wider than `line_width` pixels, as groff fills them. A piece that
    does not fit even on a line of its own overflows; the caller checks every line."""
    lines, line, used = [], "", 0
    for word in run.split(" "):
        cut = pieces(word)
        start = 0
        while start < len(cut):
            gap = space if line else 0
            joiner = " " if line else ""
            rest = "".join(cut[start:])
            if used + gap + width(rest) <= line_width:
                line, used = line + joiner + rest, used + gap + width(rest)
                break
            end = next((end for end in range(len(cut) - 1, start, -1)
                        if used + gap + width("".join(cut[start:end])) <= line_width), None)
            if end is not None:
                lines.append(line + joiner + "".join(cut[start:end]))
                line, used, start = "", 0, end
            elif line:
                lines.append(line)
                line, used = "", 0
            else:
                lines.append(cut[start])
                start += 1
    if line:
        lines.append(line)
    return lines


def typeset(work, name, title, blocks, face, size, dpi):
    """Draws the page (one block, or two side by side as columns) to a grey PNG in `work`. Returns
    the PNG and the page's text, a line of text a line, the columns one after the other."""
    inch = dpi  # pixels
    column = MEASURE if len(blocks) == 1 else (MEASURE - GUTTER) / 2
    widths = Widths(face, size, dpi)
    runs = [segments(lines) for lines in blocks]
    widths.measure(span for column_runs in runs for run in column_runs for word in run.split(" ")
                   for span in spans(word))
    columns = [[line for run in column_runs for line in fill(run, widths, widths.space, column * inch)]
               for column_runs in runs]

    widths.measure(line for lines in columns for line in lines)
    for lines in columns:
        for line in lines:
            if widths(line) > (column + GUTTER / 2) * inch:
                raise ValueError(f"too wide for its column: {line}")
    leading = (size + 3) * dpi / 72  # pixels from one baseline to the next
    deepest = max(len(lines) for lines in columns) + 2  # the title and a blank line above the text
    if deepest * leading > (PAGE_HEIGHT - FOOT) * inch:
        raise ValueError(f"{deepest} lines do not fit on the page")

    png = os.path.join(work, name + ".png")
    command = ["convert", "-size", f"{round(PAGE_WIDTH * inch)}x{round(PAGE_HEIGHT * inch)}", "xc:white",
               "-density", str(dpi), "-units", "PixelsPerInch", "-font", face, "-fill", "black",
               "-pointsize", str(size + 3), "-annotate", f"+{round(MARGIN * inch)}+{round(leading)}",
               escaped(title), "-pointsize", str(size)]
    for number, lines in enumerate(columns):
        left = round((MARGIN + number * (column + GUTTER)) * inch)
        for row, line in enumerate(lines):
            command += ["-annotate", f"+{left}+{round((row + 3) * leading)}", escaped(line)]
    subprocess.run([*command, "-colorspace", "Gray", png], check=True)
    return png, "\n".join([title] + [line for lines in columns for line in lines]) + "\n"
