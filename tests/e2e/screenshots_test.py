#!/usr/bin/python3
"""tools/screenshots, run on the built program into a temporary folder, makes the README's three
pictures: each a PNG of 80x25 cells of 10x20 pixels whose pixels are not all one colour.

Usage: screenshots_test.py SCRIPT BUILD
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image

PICTURES = ("main-screen.png", "conjugation.png", "grammar-notes.png")
SIZE = (800, 500)


def main(script, build):
    problems = []
    with tempfile.TemporaryDirectory(prefix="verbina-screenshots-test-") as out:
        run = subprocess.run([script, build, out], capture_output=True, text=True, timeout=240)
        if run.returncode != 0:
            problems.append("%s exited with %d: %s" % (script, run.returncode, run.stderr.strip()))
        for name in PICTURES:
            path = os.path.join(out, name)
            if not os.path.isfile(path):
                problems.append(name + ": not made")
                continue
            with open(path, "rb") as f:
                if f.read(8) != b"\x89PNG\r\n\x1a\n":
                    problems.append(name + ": no PNG signature")
                    continue
            with Image.open(path) as image:
                image.load()  # decodes every row: a damaged file fails here
                if image.format != "PNG" or image.size != SIZE:
                    problems.append("%s: %s of %dx%d, not PNG of %dx%d"
                                    % ((name, image.format) + image.size + SIZE))
                if len(image.convert("RGB").getcolors(SIZE[0] * SIZE[1])) < 2:
                    problems.append(name + ": all one colour")
    for problem in problems:
        print("FAILED: " + problem)
    if not problems:
        print("ok: %s, each %dx%d" % (", ".join(PICTURES), *SIZE))
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
