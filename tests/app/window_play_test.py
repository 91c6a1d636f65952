#!/usr/bin/env python3
"""Plays in a real window: starts orra on a portrait 540 x 960 virtual screen, presses START on the
main menu and PLAY on the power-up selection, drags the joystick up and to the right for about two
seconds and checks from two screen pictures, taken before and after the drag, that the level moved
down and to the left across the screen: the camera follows the robot, so that is the robot going the
way it was pushed.

The pictures are compared after downscaling (grey, 6 x 6 blocks): the shift that best lays the first
picture over the second, searched over the part of the screen between the HUD and the joystick, is
the level's movement.

Exit codes: 0 passed, 1 failed, 77 skipped (a tool is missing and the CI variable is not set; in CI a
missing tool is a failure). The files of a run (log, pictures) stay in the --work folder.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import time

WIDTH, HEIGHT = 540, 960
SKIP = 77
TOOLS = ("xvfb-run", "xdotool", "xwd")
START_BUTTON = (0.50, 0.85)  # centre of START (and inside PLAY), as fractions of the window's width and height
DRAG_FROM = (0.50, 0.75)  # the lower middle of the window
DRAG_BY = 70  # pixels right and up
DRAG_SECONDS = 2.0
BLOCK = 6  # downscaling
BAND = (0.15, 0.68)  # rows compared, as fractions of the height: below the HUD, above the stick
MAX_SHIFT = 45  # downscaled pixels searched either way (270 px)
MIN_SHIFT = 3  # downscaled pixels the level must move on each axis (18 px)


def missing_tools():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    try:
        import numpy  # noqa: F401  (only whether it imports)
    except ImportError:
        missing.append("numpy for " + sys.executable)
    return missing


def read_xwd(path):
    """The picture of an X window dump (ZPixmap, 24 or 32 bits a pixel) as a grey float array."""
    import numpy as np

    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, fmt, width, height = header[0], header[2], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    red_mask, green_mask, blue_mask, ncolors = header[13], header[14], header[15], header[19]
    if fmt != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"{path}: format {fmt} with {bits_per_pixel} bits a pixel is not handled")
    start = header_size + 12 * ncolors
    rows = np.frombuffer(data[start:start + bytes_per_line * height], dtype=np.uint8).reshape(height, bytes_per_line)
    step = bits_per_pixel // 8
    pixels = rows[:, : width * step].reshape(height, width, step).astype(np.uint32)
    order = range(step) if byte_order == 0 else reversed(range(step))
    value = np.zeros((height, width), dtype=np.uint32)
    for shift, i in enumerate(order):
        value |= pixels[:, :, i] << (8 * shift)

    def channel(mask):
        low = (mask & -mask).bit_length() - 1
        return ((value & mask) >> low).astype(np.float32) * (255.0 / (mask >> low))

    return 0.299 * channel(red_mask) + 0.587 * channel(green_mask) + 0.114 * channel(blue_mask)


def downscale(grey):
    h, w = grey.shape[0] // BLOCK * BLOCK, grey.shape[1] // BLOCK * BLOCK
    return grey[:h, :w].reshape(h // BLOCK, BLOCK, w // BLOCK, BLOCK).mean(axis=(1, 3))


def best_shift(before, after):
    """(dx, dy, error, error at no shift): after[y + dy, x + dx] matches before[y, x] best."""
    import numpy as np

    h = before.shape[0]
    top, bottom = int(BAND[0] * h), int(BAND[1] * h)

    def error(dx, dy):
        y0, y1 = max(top, top - dy), min(bottom, bottom - dy, h - dy)
        x0, x1 = max(0, -dx), min(before.shape[1], before.shape[1] - dx)
        if y1 - y0 < (bottom - top) // 2 or x1 - x0 < before.shape[1] // 2:
            return None
        a = before[y0:y1, x0:x1]
        b = after[y0 + dy:y1 + dy, x0 + dx:x1 + dx]
        return float(np.mean(np.abs(a - b)))

    best = (0, 0, error(0, 0))
    for dy in range(-MAX_SHIFT, MAX_SHIFT + 1):
        for dx in range(-MAX_SHIFT, MAX_SHIFT + 1):
            e = error(dx, dy)
            if e is not None and e < best[2]:
                best = (dx, dy, e)
    return best[0], best[1], best[2], error(0, 0)


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)


def wait_for(predicate, seconds, what, game):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        if game.poll() is not None:
            raise RuntimeError(f"orra ended (code {game.returncode}) while waiting for {what}")
        time.sleep(0.1)
    raise RuntimeError(f"no {what} within {seconds} s")


def log_has(log, text):
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            return text in f.read()
    except FileNotFoundError:
        return False


def window_geometry(pid):
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True, timeout=30, check=True).stdout.split()
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]],
                           capture_output=True, text=True, check=True).stdout
    g = dict(line.split("=", 1) for line in shell.split() if "=" in line)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def screenshot(path):
    subprocess.run(["xwd", "-root", "-silent", "-out", path], check=True)


def play(args):
    os.makedirs(args.work, exist_ok=True)
    log = os.path.join(args.work, "orra.log")
    for stale in ("orra.log", "before.xwd", "after.xwd"):
        if os.path.exists(os.path.join(args.work, stale)):
            os.remove(os.path.join(args.work, stale))
    data = os.path.join(args.work, "data")
    shutil.rmtree(data, ignore_errors=True)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    command = [args.orra, "--data-dir", data, "--log-file", log, "--seconds", "120"]
    if args.resources:
        command += ["--resources", args.resources]
    game = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: log_has(log, "Opened the main menu"), 60, "main menu", game)
        x, y, w, h = window_geometry(game.pid)
        time.sleep(1.5)  # the menu's show motions
        xdotool("mousemove", x + int(START_BUTTON[0] * w), y + int(START_BUTTON[1] * h))
        time.sleep(0.2)
        xdotool("click", 1)
        # From the first level on the power-up selection comes first; its PLAY button lies under START.
        wait_for(lambda: log_has(log, "Opened Popup_PowerUp"), 30, "power-up selection", game)
        time.sleep(1.5)  # the popup's show motions
        xdotool("click", 1)
        # The playing state sends "level_start" once the level really starts.
        analytics = os.path.join(data, "analytics.jsonl")
        wait_for(lambda: log_has(analytics, "level_start"), 30, "play", game)
        time.sleep(2.5)  # the camera eases into the playing view
        before = os.path.join(args.work, "before.xwd")
        screenshot(before)

        fx, fy = x + int(DRAG_FROM[0] * w), y + int(DRAG_FROM[1] * h)
        xdotool("mousemove", fx, fy)
        time.sleep(0.1)
        xdotool("mousedown", 1)
        steps = 10
        for i in range(1, steps + 1):
            time.sleep(0.03)
            xdotool("mousemove", fx + DRAG_BY * i // steps, fy - DRAG_BY * i // steps)
        held = time.monotonic()
        wiggle = 0
        while time.monotonic() - held < DRAG_SECONDS - 0.3:
            time.sleep(0.1)
            wiggle ^= 1
            xdotool("mousemove", fx + DRAG_BY + wiggle, fy - DRAG_BY)
        xdotool("mouseup", 1)
        time.sleep(0.5)
        after = os.path.join(args.work, "after.xwd")
        screenshot(after)
    finally:
        game.terminate()
        try:
            game.wait(timeout=20)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()

    dx, dy, err, still = best_shift(downscale(read_xwd(before)), downscale(read_xwd(after)))
    print(f"level shift {dx * BLOCK:+d}, {dy * BLOCK:+d} px (screen y down); mean difference {err:.1f}, "
          f"unshifted {still:.1f}")
    failures = []
    if dx > -MIN_SHIFT:
        failures.append("the level did not move left: the robot did not go right")
    if dy < MIN_SHIFT:
        failures.append("the level did not move down: the robot did not go up")
    if not err < 0.8 * still:
        failures.append("no shift lays the pictures over each other much better than none")
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orra", required=True)
    parser.add_argument("--resources", default="")
    parser.add_argument("--work", required=True)
    parser.add_argument("--inside", action="store_true", help="already under xvfb-run")
    args = parser.parse_args()

    if not args.inside:
        missing = missing_tools()
        if missing:
            print("missing: " + ", ".join(missing) + " (tools/install-deps.sh installs them)")
            return 1 if os.environ.get("CI") else SKIP
        screen = f"-screen 0 {WIDTH}x{HEIGHT}x24"
        return subprocess.run(["xvfb-run", "-a", "-s", screen, sys.executable, os.path.abspath(__file__),
                               "--inside", "--orra", args.orra, "--resources", args.resources,
                               "--work", args.work]).returncode
    try:
        return play(args)
    except (RuntimeError, subprocess.SubprocessError, OSError, ValueError) as e:
        print("FAIL: " + str(e))
        return 1


if __name__ == "__main__":
    sys.exit(main())
