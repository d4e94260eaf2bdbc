"""The questions of a build's data file, as ktd-data reads them, and the whole-session
end-to-end sequence that the window, the page and the two compilers' builds are played
through: a new record set, one practice set of year-entry questions keyed on the ten-key
pad, the farewell.

Steps are tuples:
  ("shot", NAME)     the picture must come to the headless picture NAME
  ("check", NAME)    the same, at a moment the window's test also compares exactly at 1x
  ("key", [KEY...])  PC-98 keys (headless script names), pressed in turn
  ("type", TEXT)     typed text for a text prompt
  ("numlock",)       the NumLock key (not a PC-98 key: must change nothing)
"""

import collections
import csv
import os
import subprocess
import sys
import tempfile

Question = collections.namedtuple("Question", "era region importance year")

# The sheet's word for the questions of the first level.
BASIC = "基本"


def questions(build, data=None):
    """The questions of the data file DATA (default BUILD/kotoden.dat) in file order, as
    BUILD's ktd-data reads them; region is the number of its region in the file's list
    (0 = the first)."""
    with tempfile.TemporaryDirectory() as work:
        sheet = os.path.join(work, "q.csv")
        subprocess.run([os.path.join(build, "ktd-data"), "decode", "--csv",
                        data or os.path.join(build, "kotoden.dat"), sheet], check=True,
                       stdout=subprocess.DEVNULL)
        with open(sheet, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f))
    regions = next(r[1:] for r in rows if r and r[0] == "地域一覧")
    start = next(i for i, r in enumerate(rows) if r and r[0] == "時代") + 1
    return [Question(r[0], regions.index(r[1]), r[2], r[3]) for r in rows[start:] if r]


def e2e_steps(build, data=None):
    """The session's steps on the data file DATA (default BUILD/kotoden.dat): the years of
    the first ten basic questions of the first region keyed in file order (the default
    range and the order of a practice set)."""
    years = [q.year for q in questions(build, data)
             if q.region == 0 and q.importance == BASIC][:10]
    if len(years) != 10:
        raise RuntimeError(f"{data or build}: {len(years)} basic questions of the "
                           "first region, not 10")
    steps = [("shot", "01-record-set-name"), ("type", "mk"), ("shot", "02-record-set-name-typed"),
             ("key", ["RETURN"]), ("shot", "03-player-name"), ("type", "Hanako"),
             ("shot", "04-player-name-typed"), ("key", ["RETURN"]), ("shot", "05-menu"),
             ("key", ["RETURN"]), ("shot", "06-first-question")]
    for i, y in enumerate(years):
        if i == 5:
            steps.append(("numlock",))
        steps.append(("key", [f"KP{d}" for d in y] + ["RETURN"]))
        if i < 9:
            steps.append(("shot", f"{7 + i:02d}-answered-{i + 1}"))
    steps += [("numlock",), ("check", "16-after-set"), ("key", ["ESC"]), ("shot", "17-menu-again"),
              ("key", ["ESC"]), ("check", "18-farewell"), ("key", ["RETURN"])]
    return steps


def headless_script(steps, shots):
    """The headless script of STEPS; picture NAME goes to SHOTS/NAME.png."""
    lines = []
    for s in steps:
        if s[0] in ("shot", "check"):
            lines.append(f"shot {os.path.join(shots, s[1])}.png")
        elif s[0] == "key":
            lines += [f"key {k}" for k in s[1]]
        elif s[0] in ("type", "compose"):
            lines.append(f"type {s[-1]}")
    return "".join(line + "\n" for line in lines)


def main(argv):
    """python3 -m ktdtest.session steps BUILD: the steps, one a line ("key" with its
    keys after it); script BUILD SHOTS: the headless script of the session."""
    if len(argv) == 2 and argv[0] == "steps":
        for s in e2e_steps(argv[1]):
            print(" ".join([s[0]] + (s[1] if s[0] == "key" else list(s[1:]))))
        return 0
    if len(argv) == 3 and argv[0] == "script":
        sys.stdout.write(headless_script(e2e_steps(argv[1]), argv[2]))
        return 0
    print("usage: python3 -m ktdtest.session steps BUILD | script BUILD SHOTS", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
