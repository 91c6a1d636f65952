#!/usr/bin/env python3
"""Soak: plays one campaign level again and again, headless, from a written input script, and checks
that the game's resident memory stays flat once the first minute is over.

The script drives the game the way a thumb would, through `--input-script` with `--fixed-dt 0.02`:
START, then drags of the stick that turn round the compass, a tap on the mode switch now and then
(Cleaner and Killer take turns) and, between drags, taps where every answer of the screens around a
play sits (START, the power-up popup's PLAY, the win screen's NO THANKS and CONTINUE and TRY AGAIN share
the lower middle; REVIVE sits higher, GIVE UP between). So a won level continues to the next menu and
START again, a death is revived or given up, a lost level is tried again: the play never stops. The data folder is a fresh one, so the profile's campaign
level is the first one each run starts with; winning moves it on.

The game runs without pacing (frames are as fast as the machine allows), for `--minutes` of wall
time. Resident memory (VmRSS of /proc/<pid>/status) is sampled every `--every` seconds; the run fails
(exit code 1) when any sample after the first minute exceeds the largest of the first minute by more
than `--tolerance` per cent. The log, the input script and the samples (CSV) stay in `--work`.

    build/release/app/orra must exist (cmake --preset release && cmake --build --preset release --target orra)
    tools/soak.py                      # 10 minutes
    tools/soak.py --minutes 2 --every 2
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

FRAME_DT = 0.02
WIDTH, HEIGHT = 540, 960
ANSWER = (270, 805)  # START, PLAY, NO THANKS, CONTINUE and TRY AGAIN all cover this point
REVIVE = (270, 505)  # the popups' upper button: REVIVE of the second chance (RESUME of the pause)
LOWER = (270, 612)  # the popups' lower button: GIVE UP of the second chance, HOME of the pause
MODE_SWITCH = (95, 865)
PAUSE = (480, 60)
HOME = LOWER
ROUND = 40  # drag cycles (two minutes of play) before the level is left and started again
STICK = (270, 600)  # where the thumb lands: the middle of the stick's area
STICK_REACH = 90  # pixels the thumb is pulled from where it landed
DRAG_FRAMES = 120  # 2.4 s of steering a drag
CYCLE = DRAG_FRAMES + 30  # a drag, then the taps between drags
COMPASS_STEPS = 7  # the drags' directions turn by 1/7 of a circle each: every wall gets visited


def write_script(path, frames):
    """Input for `frames` frames of play, as the header says."""
    import math

    events = []
    frame, n = 2, 0
    while frame + CYCLE < frames:
        angle = 2 * math.pi * (n % COMPASS_STEPS) / COMPASS_STEPS + 0.3 * (n // COMPASS_STEPS)
        to = [STICK[0] + round(STICK_REACH * math.sin(angle)), STICK[1] - round(STICK_REACH * math.cos(angle))]
        events.append({"frame": frame, "type": "drag", "from": list(STICK), "to": to, "frames": DRAG_FRAMES})
        at = frame + DRAG_FRAMES + 4
        for x, y in (ANSWER, REVIVE) if n % 3 else (ANSWER, REVIVE, LOWER):
            events.append({"frame": at, "type": "pointerDown", "x": x, "y": y})
            events.append({"frame": at + 1, "type": "pointerUp", "x": x, "y": y})
            at += 8
        if n % 5 == 4:
            events.append({"frame": at, "type": "pointerDown", "x": MODE_SWITCH[0], "y": MODE_SWITCH[1]})
            events.append({"frame": at + 1, "type": "pointerUp", "x": MODE_SWITCH[0], "y": MODE_SWITCH[1]})
        frame += CYCLE
        if n % ROUND == ROUND - 1:
            for x, y in (PAUSE, HOME):
                events.append({"frame": frame, "type": "pointerDown", "x": x, "y": y})
                events.append({"frame": frame + 1, "type": "pointerUp", "x": x, "y": y})
                frame += 30
        n += 1
    with open(path, "w") as f:
        json.dump({"events": events}, f)


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", default=os.path.join(root, "build/release/app/orra"))
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--every", type=float, default=5, help="seconds between samples")
    parser.add_argument("--tolerance", type=float, default=3, help="per cent over the first minute's peak")
    parser.add_argument("--frames", type=int, default=3_000_000, help="frames the input script covers")
    parser.add_argument("--work", default=None, help="folder for the log, the script and the samples")
    args = parser.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="orra-soak-")
    os.makedirs(work, exist_ok=True)
    script = os.path.join(work, "soak_input.json")
    write_script(script, args.frames)
    log_path = os.path.join(work, "soak.log")
    command = [args.game, "--headless", "--fixed-dt", str(FRAME_DT), "--seed", "1", "--frames", str(args.frames),
               "--data-dir", os.path.join(work, "data"), "--input-script", script]
    print("soak:", " ".join(command), flush=True)
    with open(log_path, "w") as log:
        game = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
    samples = []  # (seconds since start, KiB)
    start = time.monotonic()
    end = start + 60 * args.minutes
    try:
        while time.monotonic() < end and game.poll() is None:
            samples.append((time.monotonic() - start, rss_kib(game.pid)))
            time.sleep(args.every)
    finally:
        ended_early = game.poll() is not None
        if not ended_early:
            game.send_signal(signal.SIGTERM)
            try:
                game.wait(10)
            except subprocess.TimeoutExpired:
                game.kill()
                game.wait()

    with open(os.path.join(work, "soak_rss.csv"), "w") as f:
        f.write("seconds,rss_kib\n")
        for s, kib in samples:
            f.write(f"{s:.1f},{kib}\n")
    text = open(log_path, errors="replace").read()
    starts, wins, losses = text.count("level_start "), text.count("Opened State_Win"), text.count("Opened State_Lose")
    revives, frames = text.count("Opened Popup_Prelose"), text.rfind("Stopped after ")
    frames = text[frames:].split("\n")[0] if frames >= 0 else "no frame count"
    print(f"soak: {len(samples)} samples; levels started {starts}, won {wins}, lost {losses}, second chances "
          f"{revives}; {frames}; files in {work}")
    if ended_early:
        print(f"soak: FAILED: the game ended after {samples[-1][0] if samples else 0:.0f} s "
              f"(exit code {game.returncode}); see {log_path}")
        return 1
    first = [kib for s, kib in samples if s <= 60]
    later = [(s, kib) for s, kib in samples if s > 60]
    if not first or not later:
        print("soak: FAILED: too short to compare with the first minute")
        return 1
    for mark in (1, 5, 10):
        near = min(samples, key=lambda p: abs(p[0] - 60 * mark))
        if abs(near[0] - 60 * mark) <= args.every:
            print(f"soak: RSS at {mark:>2} min: {near[1] / 1024:.1f} MiB")
    limit = max(first) * (1 + args.tolerance / 100)
    worst = max(later, key=lambda p: p[1])
    print(f"soak: first minute peak {max(first) / 1024:.1f} MiB, later peak {worst[1] / 1024:.1f} MiB "
          f"at {worst[0]:.0f} s, limit {limit / 1024:.1f} MiB")
    if worst[1] > limit:
        print("soak: FAILED: resident memory grew after the first minute")
        return 1
    print("soak: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
