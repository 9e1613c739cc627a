"""The screens that the example game (examples/game) must show, worked out without the kit:
from the picture data that pixhdr wrote into the game's build tree, and from the game's own
tables in main.c (which pictures, in which order; where each sprite goes).

Each screen is the 64,000 DAC indices of display memory and the DAC as the game leaves it:
the registers the screen's palette loads, black above them (the game blacks out all 256
before it draws). `colours()` turns one into the 320 x 200 colours the screen shows."""
import os
import re

from screen_support import SCREEN_H, SCREEN_W, Failure, check, to_8bit

SEE_THROUGH = 0          # the sprites' key: pixraw --transparent's index
NOT_LOADED = (0, 0, 0)   # a register the screen's palette does not reach: blacked out


def literal_bytes(literal):
    """The bytes of a C string literal's text, its escapes read as a C compiler reads them."""
    values = []
    for octal, escaped, plain in re.findall(r'\\([0-7]{1,3})|\\(.)|(.)', literal, re.S):
        values.append(int(octal, 8) if octal else ord(escaped or plain))
    return values


def _numbers(text, declaration, path):
    """The values of the array `declaration` ("const unsigned char rose_PALDATA[768]") in a
    data source that pixhdr_add_picture wrote: a list of numbers, or of string literals (the
    rows of a C source)."""
    start = re.search(re.escape(declaration) + r"\s*=\s*\{\s*", text)
    check(start is not None, "%s does not define %s" % (path, declaration))
    if text.startswith('"', start.end()):
        literals = re.compile(r'\s*"((?:[^"\\]|\\.)*)",?')
        values, at = [], start.end()
        while (literal := literals.match(text, at)) is not None:
            values += literal_bytes(literal.group(1))
            at = literal.end()
        return values
    end = text.index("};", start.end())
    return [int(v) for v in text[start.end():end].replace("\n", " ").split(",") if v.strip()]


class Picture:
    """A picture of a game as its data source (pixhdr_pictures/<target>/<name>.c) has it."""

    def __init__(self, build, name, palette=None, target="game"):
        path = os.path.join(build, "pixhdr_pictures", target, name + ".c")
        check(os.path.exists(path), "no data source %s: is the game built?" % path)
        text = open(path).read()
        size = re.search(r"const unsigned char %s_PICDATA\[(\d+)\]\[(\d+)\]" % name, text)
        check(size is not None, "%s has no %s_PICDATA" % (path, name))
        self.name = name
        self.height, self.width = int(size.group(1)), int(size.group(2))
        self.pixels = _numbers(text, size.group(0), path)
        check(len(self.pixels) == self.width * self.height,
              "%s: %d pixels for %d x %d" % (path, len(self.pixels), self.width, self.height))
        if palette is None:
            count = re.search(r"const unsigned char %s_PALDATA\[(\d+)\]" % name, text)
            check(count is not None, "%s has no palette of its own" % path)
            palette = _numbers(text, count.group(0), path)
        self.palette = [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)]
        check(len(self.palette) <= 256 and all(max(entry) <= 63 for entry in self.palette),
              "%s: the palette is not one the DAC takes" % path)

    def pixel(self, x, y):
        return self.pixels[y * self.width + x]


def group_palette(build, group):
    """A palette group's values, from its data source (pixhdr_palettes/<group>/<group>.c)."""
    path = os.path.join(build, "pixhdr_palettes", group, group + ".c")
    check(os.path.exists(path), "no data source %s: is the game built?" % path)
    text = open(path).read()
    count = re.search(r"const unsigned char %s_PALDATA\[(\d+)\]" % group, text)
    check(count is not None, "%s has no %s_PALDATA" % (path, group))
    return _numbers(text, count.group(0), path)


class Screen:
    """64,000 indices of display memory and the DAC's 256 registers (6-bit triples)."""

    def __init__(self, palette):
        self.memory = bytearray(SCREEN_W * SCREEN_H)
        self.dac = list(palette[:256]) + [NOT_LOADED] * (256 - len(palette[:256]))
        self.drawn = []  # the pictures drawn on it, each once

    def draw(self, picture, left, top, key=None):
        """The picture with its top-left pixel at (left, top), only what lies on the screen;
        with a key, its pixels of that index left out."""
        self.draw_part(picture, 0, 0, picture.width, picture.height, left, top, key)

    def draw_part(self, picture, from_x, from_y, width, height, left, top, key=None):
        """The rectangle of the picture from (from_x, from_y), width x height, with its
        top-left pixel at (left, top): only what lies both on the picture and the screen."""
        if picture not in self.drawn:
            self.drawn.append(picture)
        for y in range(max(0, -top, -from_y), min(height, SCREEN_H - top, picture.height - from_y)):
            for x in range(max(0, -left, -from_x), min(width, SCREEN_W - left, picture.width - from_x)):
                index = picture.pixel(from_x + x, from_y + y)
                if index != key:
                    self.memory[(top + y) * SCREEN_W + left + x] = index

    def fill(self, left, top, width, height, index):
        """The rectangle to `index`, only what lies on the screen."""
        for y in range(max(0, top), min(SCREEN_H, top + height)):
            for x in range(max(0, left), min(SCREEN_W, left + width)):
                self.memory[y * SCREEN_W + x] = index

    def colours(self):
        """[row][column] of (r, g, b): what the screen shows, each DAC value widened to 8 bits."""
        shown = [tuple(to_8bit(v) for v in entry) for entry in self.dac]
        return [[shown[self.memory[y * SCREEN_W + x]] for x in range(SCREEN_W)] for y in range(SCREEN_H)]


def game_tables(source):
    """From main.c: the names of the full-screen pictures in their order, and the sprites as
    (name, x, y) in the order they are drawn."""
    text = open(source).read()
    pictures = re.search(r"\bpictures\[\]\s*=\s*\{([^}]*)\}", text)
    sprites = re.search(r"\bsprites\[\]\s*=\s*\{(.*?)\n\};", text, re.S)
    check(pictures is not None and sprites is not None, "%s has no pictures[] or sprites[] table" % source)
    names = re.findall(r"&(\w+)_picture", pictures.group(1))
    placed = [(name, int(x), int(y))
              for name, x, y in re.findall(r"\{&(\w+)_picture,\s*(-?\d+),\s*(-?\d+)\}", sprites.group(1))]
    check(names and placed, "%s: the tables hold no pictures" % source)
    return names, placed


def expected_screens(build, source):
    """The game's screens in order, as Screen objects: one for each full-screen picture, then
    the sprites'."""
    names, placed = game_tables(source)
    screens = []
    for name in names:
        picture = Picture(build, name)
        # Full-screen, each in colours of its own.
        check((picture.width, picture.height) == (SCREEN_W, SCREEN_H),
              "%s is %d x %d, not a full screen" % (name, picture.width, picture.height))
        screen = Screen(picture.palette)
        screen.draw(picture, 0, 0)
        screens.append(screen)
    check(len({tuple(s.dac) for s in screens}) == len(screens), "two pictures share a palette")

    palette = group_palette(build, "sprites")
    sprites = {name: Picture(build, name, palette) for name in {"tile"} | {name for name, _, _ in placed}}
    screen = Screen(sprites["tile"].palette)
    tile = sprites["tile"]
    # The background: the tile from the top-left corner across the whole screen.
    for top in range(0, SCREEN_H, tile.height):
        for left in range(0, SCREEN_W, tile.width):
            screen.draw(tile, left, top)
    check(SEE_THROUGH not in tile.pixels, "the tile uses index %d, the sprites' key" % SEE_THROUGH)
    for name, x, y in placed:
        # A sprite with nothing to see through would draw the same keyed or not.
        check(SEE_THROUGH in sprites[name].pixels, "the sprite %s has no see-through pixel" % name)
        screen.draw(sprites[name], x, y, SEE_THROUGH)
    screens.append(screen)
    check_every_side(placed, sprites)
    return screens


def check_every_side(placed, sprites):
    """Some sprite lies across each of the screen's four edges and four corners, so that every
    way of clipping is on the screen."""
    sides = set()
    for name, x, y in placed:
        sprite = sprites[name]
        horizontal = "left" if x < 0 < x + sprite.width else "right" if x < SCREEN_W < x + sprite.width else ""
        vertical = "top" if y < 0 < y + sprite.height else "bottom" if y < SCREEN_H < y + sprite.height else ""
        sides.add((vertical + " " + horizontal).strip())
    missing = {"left", "right", "top", "bottom", "top left", "top right", "bottom left", "bottom right"} - sides
    if missing:
        raise Failure("no sprite lies across the %s of the screen" % ", ".join(sorted(missing)))
