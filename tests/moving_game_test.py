#!/usr/bin/env python3
"""The example game that moves (examples/moving), played with keys held down and released:
built for Linux, in a window on a real X server (Xvfb); built for DOS, as MOVING.EXE in
DOSBox on one. Keys go in through xdotool's keydown and keyup, as a player holds them.

How long a key stays down in the game is not the test's to fix (DOSBox runs the program at
a speed of its own), so every screen is judged by the state it shows: moving_screens.py
reads where the star is from the game's bar and draws the frame the game draws for it, and
the screenshot must be that frame exactly. Then: Left at the start moves the star but not the
landscape, which starts at the world's left end; holding Right moves the star and scrolls
the landscape, and keeps doing so while the key stays down; after the release nothing
moves; Right and Up held together move it diagonally; Esc ends the game with status 0 and
the screen given back (the window gone; DOSBox in text mode at its prompt). SIGTERM and
closing the window end it the same way: the game asks vga_quit_requested.

    moving_game_test.py (--game PATH | --dosbox MOVING.EXE) --build GAME_BUILD_FOLDER
                        --source main.c --font font_glyphs.cpp --case NAME
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from moving_screens import MovingGame
from pixview_dosbox_test import CONFIG
from screen_support import (Failure, Session, check, frame_screen, read_xwd, run_cases, wait_for, wait_for_exit,
                            window_screen)

# The program, then DOS's prompt in text mode while it ended with status 0; DOSBox closes
# at once after any other status.
AUTOEXEC = "{program}\nif errorlevel 1 exit\n"


class Window:
    """The game for Linux in a window of its own."""

    def __init__(self, session, game):
        self.session = session
        self.program = game
        self.process = session.start([game], env=session.env, stderr=subprocess.PIPE)
        self.window = None

    def screen(self):
        """The screen the window shows, or (None, why not)."""
        if self.process.poll() is not None:
            raise Failure("the game ended: status %d, stderr %r"
                          % (self.process.returncode, self.process.stderr.read().decode()))
        # SDL may replace its window while starting up, and a window manager maps it in a
        # frame of its own: the game's is the newest of its windows that is shown.
        found = self.session.run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)).stdout.split()
        if not found:
            return None, "no window shown"
        for window in reversed(found):
            shot = self.session.run("xwd", "-silent", "-id", window.decode())
            if shot.returncode == 0:
                self.window = window.decode()
                return window_screen(shot.stdout)
        return None, "no screenshot"

    def keys(self, action, *keys):
        self.session.run("xdotool", "windowfocus", "--sync", self.window)
        self.session.run("xdotool", action, "--delay", "0", *keys)

    def ends_well(self):
        try:
            status = wait_for_exit(self.process, 5)
        except Failure:
            raise Failure("the game still runs 5 s later")
        errors = self.process.stderr.read().decode()
        check(status == 0 and errors == "", "the game ended with status %d, stderr %r" % (status, errors))
        found = self.session.run("xdotool", "search", "--pid", str(self.process.pid)).stdout
        check(found.strip() == b"", "the game's window is still there")


class Dosbox:
    """MOVING.EXE in DOSBox, its window unscaled (pixview_dosbox_test.py's configuration)."""

    def __init__(self, session, program, scratch):
        self.session = session
        folder, name = os.path.split(os.path.abspath(program))
        text = CONFIG.format(folder=folder, program=name)
        check(text.endswith(name + "\nexit\n"), "the DOSBox tests' CONFIG no longer ends by running the program")
        config = os.path.join(scratch, "dosbox.conf")
        with open(config, "w") as out:
            out.write(text[:-len(name + "\nexit\n")] + AUTOEXEC.format(program=name))
        env = dict(session.env, SDL_AUDIODRIVER="dummy", HOME=scratch)
        self.process = session.start(["dosbox", "-conf", config], env=env, cwd=scratch)
        self.window = None

    def shot(self):
        """A screenshot of DOSBox's window, or None."""
        found = self.session.run("xdotool", "search", "--pid", str(self.process.pid)).stdout.split()
        if not found:
            return None
        self.window = found[-1].decode()
        shot = self.session.run("xwd", "-silent", "-id", self.window)
        return shot.stdout if shot.returncode == 0 else None

    def screen(self):
        if self.process.poll() is not None:
            raise Failure("DOSBox ended")
        shot = self.shot()
        return frame_screen(shot) if shot is not None else (None, "no DOSBox window")

    def keys(self, action, *keys):
        self.session.run("xdotool", "windowfocus", "--sync", self.window)
        self.session.run("xdotool", action, "--delay", "0", *keys)

    def ends_well(self):
        def text_mode():
            shot = self.shot() if self.process.poll() is None else None
            return shot is not None and read_xwd(shot)[:2] == (640, 400)  # 80 x 25 of 8 x 16

        wait_for(lambda: self.process.poll() is not None or text_mode(), 10,
                 "the game did not give the screen back: DOSBox's window in text mode (640 x 400)")
        time.sleep(1)
        check(self.process.poll() is None, "DOSBox closed after the game: its exit status was not 0")


def observe(player, game, what, seconds=20):
    """The state (score, x, y, frame of the spin) that the player's screen shows, once it
    shows exactly the frame the game draws for it."""
    deadline = time.monotonic() + seconds
    problem = "no screen"
    while time.monotonic() < deadline:
        shown, problem = player.screen()
        if shown is not None:
            state, problem = game.check(shown)
            if state is not None:
                print("%s: score %d, star at %d, %d, spin frame %d" % ((what,) + state))
                return state
        time.sleep(0.05)
    raise Failure("%s: no screen the game draws within %d s: %s" % (what, seconds, problem))


def held(player, keys, seconds):
    player.keys("keydown", *keys)
    time.sleep(seconds)
    player.keys("keyup", *keys)


def play_held_keys(player, game):
    score, x, y, _ = observe(player, game, "at the start")
    check((score, x, y) == (0, *game.start()), "the game starts at %s, not %s" % ((score, x, y), game.start()))

    # Left at the start: the star moves left, and the camera stays at the world's left end.
    held(player, ["Left"], 0.3)
    time.sleep(0.3)
    score, x, y, _ = observe(player, game, "Left released")
    check(x < game.start()[0] and game.camera(x) == 0 and score == 0,
          "Left took the star from %d to %d, the score to %d" % (game.start()[0], x, score))

    # Right held: the star moves right, the landscape scrolls, and both go on while it is down.
    player.keys("keydown", "Right")
    time.sleep(0.5)
    _, held_x, _, _ = observe(player, game, "Right held")
    time.sleep(0.5)
    _, later_x, _, _ = observe(player, game, "Right still held")
    player.keys("keyup", "Right")
    check(x < held_x < later_x, "the star went from %d to %d and %d while Right was held" % (x, held_x, later_x))
    time.sleep(0.3)
    score, right_x, right_y, _ = observe(player, game, "Right released")
    camera = game.camera(right_x)
    check(right_y == y and camera > 0, "Right took the star to %d, %d: the camera at %d" % (right_x, right_y, camera))
    check(score == camera, "the score is %d where the camera came to %d" % (score, camera))

    # Released: nothing moves.
    time.sleep(0.7)
    still = observe(player, game, "a while later")
    check(still[:3] == (score, right_x, right_y), "the star moved with no key down: %s to %s"
          % ((score, right_x, right_y), still[:3]))

    # Right and Up together: a step each way a frame, so as far right as up (but for a frame
    # between the two keys' events) until the star reaches the bar.
    held(player, ["Right", "Up"], 0.3)
    time.sleep(0.3)
    _, x, y, _ = observe(player, game, "Right and Up released")
    across, up = x - right_x, right_y - y
    step = game.constants["STEP"]
    check(across > 0 and up > 0, "Right and Up moved the star %d right and %d up" % (across, up))
    check(y == game.constants["BAR_HEIGHT"] or abs(across - up) <= 2 * step,
          "Right and Up moved the star %d right but %d up" % (across, up))

    # Esc ends the game: held long enough for a few frames to see it.
    held(player, ["Escape"], 0.3)
    player.ends_well()


def held_keys_then_esc(args):
    game = MovingGame(args.build, args.source, args.font)
    with tempfile.TemporaryDirectory() as scratch, Session() as session:
        player = Dosbox(session, args.dosbox, scratch) if args.dosbox else Window(session, args.game)
        play_held_keys(player, game)


def asked_to_end(args, ask, window_manager=False):
    """The game ends with status 0 when the user asks it to, which it hears through
    vga_quit_requested: ask(session, player) asks."""
    check(args.game, "this asks the Linux game (--game)")
    game = MovingGame(args.build, args.source, args.font)
    with Session() as session:
        player = Window(session, args.game)
        observe(player, game, "at the start")
        if window_manager:
            # Only a window manager asks a window to close as a click does. Started once the
            # game's window is shown, it takes that window over as it starts (a window mapped
            # while it is still starting up may be left unmanaged and unshown), which its
            # list of windows then shows.
            name = os.path.basename(player.program)
            session.start(["openbox"], env=session.env)
            wait_for(lambda: name in session.run("wmctrl", "-l").stdout.decode().split(), 10,
                     "openbox managing the game's window")
        ask(session, player)
        player.ends_well()


def arguments(parser):
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--game")
    where.add_argument("--dosbox")
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--font", required=True)


if __name__ == "__main__":
    sys.exit(run_cases({
        "held_keys_then_esc": held_keys_then_esc,
        "sigterm_ends_it": lambda args: asked_to_end(
            args, lambda session, player: player.process.send_signal(signal.SIGTERM)),
        "closed_window_ends_it": lambda args: asked_to_end(
            args, lambda session, player: session.run("wmctrl", "-c", os.path.basename(player.program)),
            window_manager=True),
    }, arguments))
