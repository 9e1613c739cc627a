"""The screens of the example game that moves (examples/moving), worked out without the kit.

A frame of the game depends on its state (where the star is in the world, which frame of its
spin the time gave) and on nothing else. The game writes where the star is in its bar at the
top; the test reads it back from the screenshot (each character cell as one of the kit's
glyphs), works the rest out as main.c does (the camera, the score's text), draws the frame
from the pictures' data that pixhdr wrote into the game's build tree, main.c's constants and
the kit's font, and compares it with the screenshot byte for byte, the bar's text too. The
spin's frame, which the time picks, is the one of the sheet's frames that the screen shows:
they all differ, so at most one can."""
import os
import re

from game_screens import Picture, Screen, literal_bytes, group_palette
from screen_support import SCREEN_H, SCREEN_W, check, differences, to_8bit

TARGET = "moving"
BAR = re.compile(r"SCORE (\d{5})  X (\d{5}) Y (\d{3})")


def glyphs(font_source):
    """The kit's 256 glyphs, 8 bytes each (bit 7 the leftmost pixel), from the font source
    that make_font writes when the kit is built."""
    text = open(font_source).read()
    found = re.findall(r"\{((?:0x[0-9A-F]{2}, ){7}0x[0-9A-F]{2})\},\s*// 0x([0-9A-F]{2})", text)
    check([int(code, 16) for _, code in found] == list(range(256)), "%s has not 256 glyphs" % font_source)
    return [bytes(int(v, 16) for v in rows.split(", ")) for rows, _ in found]


class Sheet:
    """A sprite sheet's frames as its data source has them, each a picture of its own."""

    class Frame:
        def __init__(self, width, height, pixels, palette):
            self.width, self.height, self.pixels, self.palette = width, height, pixels, palette

        def pixel(self, x, y):
            return self.pixels[y * self.width + x]

    def __init__(self, build, name, palette):
        folder = os.path.join(build, "pixhdr_pictures", TARGET)
        header = open(os.path.join(folder, name + ".h")).read()
        size = {key: int(value) for key, value in re.findall(r"#define %s_(FRAMES|WIDTH|HEIGHT) (\d+)"
                                                             % name.upper(), header)}
        check(len(size) == 3, "%s.h has no frames' size" % name)
        text = open(os.path.join(folder, name + ".c")).read()
        # The frames in the form any compiler takes, in their own file where the source has one.
        frames_file = os.path.join(folder, name + "_frames.inc")
        if '#include "%s_frames.inc"' % name in text:
            text = open(frames_file).read()
        start = text.index("%s_PICDATA[" % name)
        end = text.index("\n};", start)
        pixels = []
        for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', text[start:end], re.S):
            pixels += literal_bytes(literal)
        frame = size["WIDTH"] * size["HEIGHT"]
        check(len(pixels) == size["FRAMES"] * frame, "%s.c: %d pixels for its frames" % (name, len(pixels)))
        rgb = [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)]
        self.frames = [Sheet.Frame(size["WIDTH"], size["HEIGHT"], pixels[i * frame:(i + 1) * frame], rgb)
                       for i in range(size["FRAMES"])]
        check(len({tuple(f.pixels) for f in self.frames}) == len(self.frames), "two of %s's frames are the same" % name)


class MovingGame:
    """The game's pictures, constants and font: what it draws for a state, and the state that
    a screen shows."""

    def __init__(self, build, source, font_source):
        text = open(source).read()
        self.constants = {name: int(value) for name, value in re.findall(r"#define (\w+) (\d+)\b", text)}
        bar_palette = re.search(r"bar_palette\[\]\s*=\s*\{([^}]*)\}", text)
        check(bar_palette is not None, "%s has no bar_palette[]" % source)
        self.bar_palette = [int(v) for v in bar_palette.group(1).split(",")]
        world = re.search(r"#define WORLD_WIDTH \((\d+) \* LEVEL_WIDTH\)", text)
        check(world is not None, "%s has no WORLD_WIDTH of so many levels" % source)
        palette = group_palette(build, "world")
        self.level = Picture(build, "level", palette, TARGET)
        self.hero = Sheet(build, "hero", palette)
        check(0 not in self.level.pixels, "the level uses index 0, the star's see-through index")
        self.world_width = int(world.group(1)) * self.level.width
        self.glyphs = glyphs(font_source)
        self.characters = {}
        for code in range(256):  # the first character of each glyph: a blank is a space
            self.characters.setdefault(self.glyphs[code], chr(code))
        self.characters[self.glyphs[ord(" ")]] = " "
        # The DAC as the game loads it: the group's palette, the bar's two registers.
        dac = [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)]
        dac += [(0, 0, 0)] * (256 - len(dac))
        bar = self.constants["BAR_COLOR"]
        dac[bar:bar + 2] = [tuple(self.bar_palette[0:3]), tuple(self.bar_palette[3:6])]
        self.dac = dac
        self.text_rgb = tuple(to_8bit(v) for v in self.bar_palette[3:6])

    def start(self):
        """Where the star starts: the middle of the screen."""
        return ((SCREEN_W - self.hero.frames[0].width) // 2, (SCREEN_H - self.hero.frames[0].height) // 2)

    def camera(self, x):
        middle = x - (SCREEN_W - self.hero.frames[0].width) // 2
        return max(0, min(middle, self.world_width - SCREEN_W))

    def bar_text(self, shown):
        """The bar's text on a shown screen ([row][column] colours): each 8 x 8 cell from
        (TEXT_X, TEXT_Y) on read as the glyph its text-coloured pixels make; None if a cell
        is no glyph."""
        left, top = self.constants["TEXT_X"], self.constants["TEXT_Y"]
        text = ""
        for cell in range(left, SCREEN_W - 7, 8):
            rows = bytes(sum(0x80 >> i for i in range(8) if shown[top + row][cell + i] == self.text_rgb)
                         for row in range(8))
            if rows not in self.characters:
                return None
            text += self.characters[rows]
        return text.rstrip()

    def state(self, shown):
        """(score, x, y) that the bar of a shown screen says, or None."""
        text = self.bar_text(shown)
        found = BAR.fullmatch(text or "")
        return tuple(int(v) for v in found.groups()) if found else None

    def screens(self, score, x, y):
        """The frames the game draws for that state, one for each frame of the star's spin,
        as main.c draws them."""
        level = Screen(self.dac)
        camera = self.camera(x)
        left = camera % self.level.width
        level.draw_part(self.level, left, 0, SCREEN_W, SCREEN_H, 0, 0)
        level.draw_part(self.level, 0, 0, SCREEN_W, SCREEN_H, self.level.width - left, 0)
        for frame in self.hero.frames:
            screen = Screen(self.dac)
            screen.memory[:] = level.memory
            screen.draw(frame, x - camera, y, self.constants["SEE_THROUGH"])
            screen.fill(0, 0, SCREEN_W, self.constants["BAR_HEIGHT"], self.constants["BAR_COLOR"])
            self.text(screen, "SCORE %05d  X %05d Y %03d" % (score, x, y))
            yield screen

    def text(self, screen, text):
        left, top, index = self.constants["TEXT_X"], self.constants["TEXT_Y"], self.constants["TEXT_COLOR"]
        for n, character in enumerate(text.encode("cp437")):
            for row, bits in enumerate(self.glyphs[character]):
                for column in range(8):
                    if bits & (0x80 >> column):
                        screen.fill(left + 8 * n + column, top + row, 1, 1, index)

    def check(self, shown):
        """The state a shown screen says and the spin's frame, if the screen is exactly the
        frame the game draws for it; else (None, why not)."""
        state = self.state(shown)
        if state is None:
            return None, "the bar reads %r, not the game's line" % self.bar_text(shown)
        problems = []
        for frame, screen in enumerate(self.screens(*state)):
            problem = differences(shown, screen.colours())
            if problem is None:
                return state + (frame,), None
            problems.append("frame %d: %s" % (frame, problem))
        return None, "the screen of %s is none of the star's frames (%s)" % (state, "; ".join(problems))
