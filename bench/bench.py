#!/usr/bin/env python3
"""Measures ktd against a minimal SDL2 reference program under Xvfb.

Figures (medians over several runs, each with its ratio to the reference where there is one):
  start-up      exec to the first frame of the first screen in the window (the programs
                write CLOCK_MONOTONIC after their first present to KTD_FIRST_FRAME_FD; the
                launcher writes the same clock just before the exec)
  idle          CPU clock ticks (utime + stime of /proc/PID/stat) and wake-ups (voluntary
                context switches of all threads, /proc/PID/task/*/status) over an idle
                window at the name prompt, the main menu, the era list and each question
                mode, the mouse present
  memory        VmHWM of /proc/PID/status in the window; maximum resident set size
                (/usr/bin/time) headless
  sessions      user + system CPU time (/usr/bin/time) of a scripted headless session of
                30 question sets in each question mode
  fonts         wall and CPU time of loading both fonts (Google Benchmark, ktd_bench)

Run through scripts/bench, which installs what is missing and builds everything first.
Only the Python standard library is used.
"""

import argparse
import atexit
import concurrent.futures
import json
import os
import platform
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from ktdtest import keys, session  # noqa: E402
from ktdtest.procs import cpu_ns, cpu_ticks, status_kb, switches, threads  # noqa: E402
from ktdtest.xvfb import Xvfb  # noqa: E402
BLINK_STATE = "name prompt"   # the idle state with a blinking cell
SCALE = 2
W, H = 640 * SCALE, 400 * SCALE
HZ = os.sysconf("SC_CLK_TCK")

_spawned = []
_spawned_lock = threading.Lock()


def spawn(cmd, **kw):
    p = subprocess.Popen(cmd, **kw)
    with _spawned_lock:
        _spawned.append(p)
    return p


def stop(p, limit=5.0):
    """SIGTERM (SDL's quit: the window closed), then SIGKILL; returns the exit status."""
    if p.poll() is None:
        try:
            p.terminate()
            return p.wait(limit)
        except subprocess.TimeoutExpired:
            p.kill()
    return p.wait()


@atexit.register
def _cleanup():
    with _spawned_lock:
        procs = list(_spawned)
    for p in reversed(procs):
        if p.poll() is None:
            p.kill()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                pass


def _on_signal(signum, _frame):
    raise SystemExit(128 + signum)


class Failure(Exception):
    pass


# ---- X ----------------------------------------------------------------------------------

class Display:
    """A private Xvfb server on a free display number."""

    def __init__(self, work):
        try:
            self.server = Xvfb(work)
        except RuntimeError as e:
            raise Failure(str(e))
        with _spawned_lock:
            _spawned.append(self.server.proc)
        # The window's own settings and any default data folder stay in the run's folder.
        self.env = self.server.env(XDG_CONFIG_HOME=os.path.join(work, "config"),
                                   XDG_DATA_HOME=os.path.join(work, "xdg-data"))
        # The pointer stays outside the window, which opens in the middle of the screen.
        self.x(["xdotool", "mousemove", "0", "0"])

    def x(self, cmd, timeout=20):
        return subprocess.run(cmd, env=self.env, timeout=timeout, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout

    def close(self):
        self.server.close()

    def find_window(self, cls, proc, limit=15):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                raise Failure(f"{cls} ended before its window appeared")
            try:
                out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", cls],
                                     env=self.env, timeout=5, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL).stdout.split()
            except subprocess.TimeoutExpired:
                out = []
            if out:
                win = out[0].decode()
                self.x(["xdotool", "windowfocus", "--sync", win])
                return win
            time.sleep(0.05)
        raise Failure(f"no {cls} window within {limit} s")

    def capture(self, win):
        try:
            return self.x(["import", "-silent", "-window", win, "-depth", "8", "rgb:-"])
        except subprocess.CalledProcessError:
            return b""

    def wait_picture(self, win, want, limit=20):
        deadline = time.monotonic() + limit
        while True:
            if self.capture(win) == want:
                return True
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)

    def wait_leave(self, win, old, limit=20):
        """Until the picture is no longer OLD and stays the same for half a second."""
        deadline = time.monotonic() + limit
        last = None
        while time.monotonic() < deadline:
            cap = self.capture(win)
            if cap and cap != old and cap == last:
                return True
            last = cap
            time.sleep(0.5)
        return False


def xkey(name):
    return keys.desktop_key(name).x


def png_to_rgb(png, scale):
    return subprocess.run(["convert", png, "-alpha", "off", "-sample", f"{scale * 100}%",
                           "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout


# ---- sessions of key presses ------------------------------------------------------------

NAMES = [("shot", "name-prompt"), ("type", "mk"), ("shot", "name-typed"), ("key", "RETURN"),
         ("shot", "player-prompt"), ("type", "Hanako"), ("shot", "player-typed"), ("key", "RETURN"),
         ("shot", "menu")]
TYPE = [("key", "DOWN")] * 6 + [("key", "RETURN")]

# Each idle state: the steps that lead there from a first start in an empty folder. "shot"
# waits for the headless picture of that moment; "leave" (for screens drawn from the
# shuffled question order, which the window seeds from the real clock) waits until the
# picture has changed and settled.
IDLE_STATES = {
    "name prompt": NAMES[:1],
    "main menu": NAMES,
    "era list": NAMES + [("key", "DOWN"), ("key", "DOWN"), ("key", "RETURN"), ("shot", "era-list")],
    "year entry": NAMES + [("key", "RETURN"), ("shot", "year-question")],
    "ordering": NAMES + TYPE + [("shot", "menu-ordering"), ("key", "RETURN"),
                                ("leave", "menu-ordering")],
    "one answer": NAMES + TYPE + [("shot", "menu-ordering")] + TYPE +
                  [("shot", "menu-one-answer"), ("key", "RETURN"), ("leave", "menu-one-answer")],
}
# The same again with other options: what the sound device adds to the peak memory.
SOUND_OFF = "era list, sound off"
IDLE_STATES[SOUND_OFF] = IDLE_STATES["era list"]
IDLE_ARGS = {SOUND_OFF: ["--volume", "0"]}


def headless_script(steps, refdir):
    out = []
    for kind, arg in steps:
        if kind == "shot":
            out.append(f"shot {refdir}/{arg}.png")
        elif kind == "key":
            out.append(f"key {arg}")
        elif kind == "type":
            out.append(f"type {arg}")
    return "\n".join(out) + "\n"


# ---- measurements -----------------------------------------------------------------------

class Bench:
    def __init__(self, a):
        self.a = a
        self.build = os.path.abspath(a.build)
        self.ktd = os.path.join(self.build, "ktd")
        self.data = os.path.join(self.build, "kotoden.dat")
        self.launch = os.path.join(self.build, "bench", "launch")
        self.reference = os.path.join(self.build, "bench", "reference")
        for f in (self.ktd, self.data, self.launch, self.reference):
            if not os.path.exists(f):
                raise Failure(f"missing {f} (run scripts/bench)")
        self.tmp = tempfile.mkdtemp(prefix="ktd-bench-")

    def folder(self, name):
        d = tempfile.mkdtemp(prefix=name + "-", dir=self.tmp)
        subprocess.run(["cp", self.data, d], check=True)
        return d

    def log(self, msg):
        print(msg, flush=True)

    # start-up and memory at the first screen ---------------------------------------------

    def start_once(self, disp, cmd, cwd):
        out = os.path.join(cwd, "first-frame.txt")
        p = spawn([self.launch, out] + cmd, cwd=cwd, env=disp.env, stdin=subprocess.DEVNULL,
                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 15
            t = {}
            while time.monotonic() < deadline and "first-frame" not in t:
                if p.poll() is not None:
                    raise Failure(f"{cmd[0]} ended with status {p.returncode} before its first frame")
                time.sleep(0.005)
                try:
                    for line in open(out):
                        k, v = line.split()
                        t[k] = int(v)
                except (FileNotFoundError, ValueError):
                    pass
            if "first-frame" not in t:
                raise Failure(f"{cmd[0]} reported no first frame within 15 s")
            time.sleep(0.5)
            hwm = status_kb(p.pid, "VmHWM")
            # Waiting at its first screen, the program uses no CPU: its run time so far is
            # what the start cost it, which the machine's load disturbs less than the wall.
            return (t["first-frame"] - t["exec"]) / 1e6, hwm, cpu_ns(p.pid) / 1e6
        finally:
            status = stop(p)
            if status != 0:
                raise Failure(f"{cmd[0]} exited with status {status} after SIGTERM")

    def startup(self):
        a = self.a
        self.log(f"== start-up: {a.runs} runs of each, interleaved, one Xvfb")
        # A folder with a record set, for the start of a returning player (the record-set menu).
        again = self.folder("again")
        script = os.path.join(again, "first.ktds")
        open(script, "w").write("type mk\nkey RETURN\ntype Hanako\nkey RETURN\nkey ESC\nkey RETURN\n")
        subprocess.run([self.ktd, "--headless", "--script", script], cwd=again, check=True)
        def ktd_in(d):
            return [self.ktd, "--scale", str(SCALE), "--data-dir", d], d

        kinds = {
            "reference": lambda: ([self.reference, "--scale", str(SCALE)], self.folder("ref")),
            "ktd, first start (name prompt)": lambda: ktd_in(self.folder("first")),
            "ktd, record set present (record-set menu)": lambda: ktd_in(again),
        }
        res = {k: {"ms": [], "hwm": [], "cpu": []} for k in kinds}
        disp = Display(self.tmp)
        try:
            for k, make in kinds.items():   # warm the page cache; not counted
                self.start_once(disp, *make())
            for _ in range(a.runs):
                for k, make in kinds.items():
                    ms, hwm, cpu = self.start_once(disp, *make())
                    res[k]["ms"].append(ms)
                    res[k]["hwm"].append(hwm)
                    res[k]["cpu"].append(cpu)
        finally:
            disp.close()
        for k, r in res.items():
            self.log(f"  {k}: " + " ".join(f"{v:.1f}" for v in r["ms"]) + " ms")
        return res

    # idle -------------------------------------------------------------------------------

    def idle_once(self, state):
        """Drives a fresh window to the state, then measures it idling. Own Xvfb."""
        a = self.a
        work = self.folder("idle")
        disp = Display(work)
        p = None
        try:
            if state == "reference":
                out = os.path.join(work, "ff.txt")
                p = spawn([self.launch, out, self.reference, "--scale", str(SCALE)], cwd=work,
                          env=disp.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
                win = disp.find_window("reference", p)
            else:
                steps = IDLE_STATES[state]
                refdir = os.path.join(work, "ref")
                os.mkdir(refdir)
                head = self.folder("head")
                script = os.path.join(work, "steps.ktds")
                open(script, "w").write(headless_script(steps, refdir))
                subprocess.run([self.ktd, "--headless", "--mouse", "--script", script], cwd=head,
                               check=True, timeout=60)
                refs = {arg: png_to_rgb(os.path.join(refdir, arg + ".png"), SCALE)
                        for kind, arg in steps if kind == "shot"}
                p = spawn([self.ktd, "--scale", str(SCALE), "--data-dir", work] + IDLE_ARGS.get(state, []),
                          cwd=work, env=disp.env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=open(os.path.join(work, "ktd.err"), "wb"))
                win = disp.find_window("ktd", p)
                for kind, arg in steps:
                    if kind == "shot" and not disp.wait_picture(win, refs[arg]):
                        raise Failure(f"{state}: the window did not come to '{arg}'")
                    if kind == "leave" and not disp.wait_leave(win, refs[arg]):
                        raise Failure(f"{state}: the window stayed at '{arg}'")
                    if kind == "key":
                        disp.x(["xdotool", "key", "--delay", "30", xkey(arg)])
                    if kind == "type":
                        disp.x(["xdotool", "type", "--delay", "30", arg])
            # Signals of the last command are over and the idle sound device has closed.
            time.sleep(a.settle)
            t0, s0, n0 = cpu_ticks(p.pid), switches(p.pid), cpu_ns(p.pid)
            time.sleep(a.idle)
            t1, s1, n1 = cpu_ticks(p.pid), switches(p.pid), cpu_ns(p.pid)
            hwm = status_kb(p.pid, "VmHWM")
            n_threads = threads(p.pid)
            if p.poll() is not None:
                raise Failure(f"{state}: the program ended while idling")
            sleeps = self.blink_sleeps(p.pid) if state == BLINK_STATE else None
            if state != "reference":
                cap = disp.capture(win)
                shot = os.path.join(self.build, "bench", "idle-" + state.replace(" ", "-") + ".png")
                subprocess.run(["convert", "-size", f"{W}x{H}", "-depth", "8", "rgb:-", shot],
                               input=cap, check=False)
            status = stop(p)
            if status != 0:
                raise Failure(f"{state}: exit status {status} after the window was closed")
            r = {"ticks": t1 - t0, "ms": (n1 - n0) / 1e6, "wakeups": s1[0] - s0[0],
                 "preempted": s1[1] - s0[1], "hwm": hwm, "threads": n_threads}
            if sleeps:
                r["sleeps"] = sleeps
            return r
        finally:
            if p is not None:
                stop(p)
            disp.close()

    @staticmethod
    def blink_sleeps(pid, seconds=4.0):
        """Where a blinking screen sleeps, from strace's record of its poll calls: those that
        end at their time limit (the next blink phase) and those without one that wait for
        the X server's reply (the XSync that ends SDL's frame update). Per second; None
        without strace. Taken after the idle figures, since tracing adds switches of its own."""
        out = os.path.join(tempfile.mkdtemp(), "poll.txt")
        try:
            subprocess.run(["timeout", "-s", "INT", str(seconds), "strace", "-qq", "-p", str(pid),
                            "-e", "trace=poll,ppoll", "-o", out], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=seconds + 10)
            lines = open(out).read().splitlines()
        except (OSError, subprocess.SubprocessError):
            return None
        finally:
            subprocess.run(["rm", "-rf", os.path.dirname(out)])
        timer = sum(1 for l in lines if re.search(r", [1-9][0-9]*\) += 0 \(Timeout\)", l))
        reply = sum(1 for l in lines if re.search(r"events=POLLIN}\], 1, -1\) += 1", l))
        ready = sum(1 for l in lines if re.search(r"POLLOUT}\], 1, -1\) += 1 \(\[{fd=[0-9]+, revents=POLLOUT}\]\)", l))
        return {"timer": timer / seconds, "reply": reply / seconds, "ready": ready / seconds,
                "other": (len(lines) - timer - reply - ready) / seconds}

    def idle(self):
        a = self.a
        states = ["reference"] + (a.state or list(IDLE_STATES))
        jobs = [s for _ in range(a.idle_runs) for s in states]
        par = max(1, min(a.parallel, len(jobs)))
        self.log(f"== idle: {a.idle_runs} runs of {len(states)} states, {a.idle:g} s each "
                 f"after {a.settle:g} s to settle, {par} at a time (each on its own Xvfb)")
        res = {s: [] for s in states}
        with concurrent.futures.ThreadPoolExecutor(par) as ex:
            futs = {ex.submit(self.idle_once, s): s for s in jobs}
            for f in concurrent.futures.as_completed(futs):
                s = futs[f]
                r = f.result()
                res[s].append(r)
                sleeps = r.get("sleeps")
                traced = (f"; polls a second: {sleeps['timer']:.2f} to a time limit, "
                          f"{sleeps['reply']:.2f} for a reply, {sleeps['ready']:.2f} ready at once, "
                          f"{sleeps['other']:.2f} other") if sleeps else ""
                self.log(f"  {s}: {r['ticks']} ticks ({r['ms']:.1f} ms CPU), {r['wakeups']} wake-ups, "
                         f"VmHWM {r['hwm']} kB, {r['threads']} threads{traced}")
        return res

    # loading the fonts -------------------------------------------------------------------

    def fonts(self):
        """Wall and CPU milliseconds of each repetition of the fonts benchmark."""
        exe = os.path.join(self.build, "ktd_bench")
        if not os.path.exists(exe):
            raise Failure(f"missing {exe} (libbenchmark-dev)")
        reps = max(self.a.runs, 5)
        self.log(f"== loading both fonts: {reps} repetitions of BM_LoadFonts")
        r = subprocess.run([exe, "--benchmark_filter=^BM_LoadFonts$", f"--benchmark_repetitions={reps}",
                            "--benchmark_format=json"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           check=True, timeout=300)
        runs = [b for b in json.loads(r.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
        if not runs or any(b.get("error_occurred") for b in runs):
            raise Failure("the fonts benchmark did not run (font files missing?)")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
        res = {"real": [b["real_time"] * scale[b["time_unit"]] for b in runs],
               "cpu": [b["cpu_time"] * scale[b["time_unit"]] for b in runs],
               "file": "/usr/share/unifont/unifont_jp.hex"}
        self.log("  " + " ".join(f"{v:.2f}" for v in res["real"]) + " ms")
        return res

    # headless sessions -------------------------------------------------------------------

    def headless(self, script, cwd, log=None, timeout=120):
        cmd = [self.ktd, "--headless", "--script", script]
        if log:
            cmd += ["--log", log]
        r = subprocess.run(cmd, cwd=cwd, timeout=timeout, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
        if r.returncode != 0:
            raise Failure(f"headless run of {script} ended with {r.returncode}: {r.stderr.decode()}")

    @staticmethod
    def dialog_shown(text_file):
        # The go-on-or-return dialog puts its cursor on text row 8, column 19.
        try:
            rows = open(text_file, encoding="utf-8").read().split("\n")
        except FileNotFoundError:
            return False
        return len(rows) > 7 and len(rows[7]) > 18 and rows[7][18] == ">"

    @staticmethod
    def clean(work):
        for f in os.listdir(work):
            if f.endswith(".rec") or f == "ktd.sys":
                os.remove(os.path.join(work, f))

    @staticmethod
    def right_answers(log):
        sig = open(log).read().split("\n")
        return sum(1 for i in range(len(sig) - 2) if sig[i:i + 3] == ["sound 600", "delay 80", "sound 800"])

    def session_keys(self, mode, sets, years):
        """The key presses of SETS practice sets of MODE with every question answered right
        at the first try. Year entry keys the years in file order. For the other modes the
        right row comes from the headless host itself: the session so far is run with each
        row picked in turn (the cursor sent to the top, then down), and the pick after which
        the log shows one more right-answer signal is kept; the question order and the
        choices do not depend on the picks tried. After each set the dialog goes on; after
        the last one ESC leaves for the menu. Returns the script's start, the menu keys,
        the keys of the sets, and the indices of the keys that answer a dialog."""
        # The range: the whole world, basic and advanced, every era: all 300 questions, so
        # that 30 practice sets take every question once, in file order.
        setup = (["DOWN"] * 3 + ["RETURN"]) * 3 + (["DOWN"] * 4 + ["RETURN"]) * 2
        setup += (["DOWN"] * 6 + ["RETURN"]) * mode + ["RETURN"]
        prefix = "type mk\nkey RETURN\ntype Hanako\nkey RETURN\n" + "".join(f"key {k}\n" for k in setup)
        rows = {1: 10, 2: 5}.get(mode, 0)
        work = self.folder(f"calibrate{mode}")
        keys, dialogs = [], []

        def try_pick(pick):
            d = tempfile.mkdtemp(dir=work)
            subprocess.run(["cp", self.data, d], check=True)
            script = os.path.join(d, "try.ktds")
            with open(script, "w") as f:
                f.write(prefix + "".join(f"key {k}\n" for k in keys + pick))
            log = os.path.join(d, "log")
            self.headless(script, d, log=log)
            n = self.right_answers(log)
            subprocess.run(["rm", "-rf", d], check=True)
            return n

        with concurrent.futures.ThreadPoolExecutor(max(1, min(rows, os.cpu_count() or 1))) as ex:
            for s in range(sets):
                for q in range(10):
                    if mode == 0:
                        keys += ["KP" + d for d in years[(10 * s + q) % 300].year] + ["RETURN"]
                        continue
                    picks = [["UP"] * rows + ["DOWN"] * r + ["RETURN"] for r in range(rows)]
                    counts = list(ex.map(try_pick, picks))
                    good = [p for p, n in zip(picks, counts) if n == 10 * s + q + 1]
                    if not good:
                        raise Failure(f"mode {mode}: no row answers question {q + 1} of set {s + 1}")
                    keys += good[0]
                dialogs.append(len(keys))
                keys.append("RETURN")             # go on
        subprocess.run(["rm", "-rf", work], check=True)
        keys[-1] = "ESC"                          # the last dialog: back to the menu
        return prefix, setup, keys, dialogs

    def sessions(self):
        a = self.a
        years = session.questions(self.build)
        if len(years) != 300:
            raise Failure(f"{self.data}: {len(years)} records, not 300")
        res = {}
        self.log(f"== headless sessions: {a.sets} practice sets of each mode, {a.runs} runs each "
                 "(finding the right rows takes a while)")
        for mode, name in enumerate(["year entry", "ordering", "one answer"]):
            prefix, setup, keys, dialogs = self.session_keys(mode, a.sets, years)
            work = self.folder(f"session{mode}")
            script = os.path.join(work, "session.ktds")
            with open(script, "w") as f:
                f.write(prefix + "".join(f"key {k}\n" for k in keys) + "key ESC\nkey RETURN\n")
            # The same session once more with checkpoints: every set ends in the dialog,
            # the last ESC comes to the menu and the next one to the farewell.
            check = os.path.join(work, "check.ktds")
            with open(check, "w") as f:
                f.write(prefix)
                for i, k in enumerate(keys):
                    if i in dialogs:
                        f.write(f"text {work}/dialog{dialogs.index(i)}.txt\n")
                    f.write(f"key {k}\n")
                f.write(f"text {work}/menu.txt\nkey ESC\ntext {work}/farewell.txt\nkey RETURN\n")
            self.clean(work)
            log = os.path.join(work, "signals.log")
            self.headless(check, work, log=log)
            for i in range(len(dialogs)):
                if not self.dialog_shown(os.path.join(work, f"dialog{i}.txt")):
                    raise Failure(f"{name}: set {i + 1} did not end in the dialog")
            menu = open(os.path.join(work, "menu.txt"), encoding="utf-8").read()
            farewell = open(os.path.join(work, "farewell.txt"), encoding="utf-8").read()
            if "現在の設定で" not in menu or farewell.strip():
                raise Failure(f"{name}: the session did not end at the menu and the farewell")
            sig = open(log).read().split("\n")
            right = self.right_answers(log)
            wrong = sum(1 for i in range(len(sig) - 2)
                        if sig[i:i + 3] == ["sound 100", "delay 40", "sound 80"]
                        and (i == 0 or sig[i - 1] != "delay 40"))
            if right != 10 * a.sets or wrong != 0:
                raise Failure(f"{name}: {right} right and {wrong} wrong answers, not {10 * a.sets} and 0")
            runs = []
            for _ in range(a.runs):
                self.clean(work)
                r = subprocess.run(["/usr/bin/time", "-f", "%U %S %M %e", self.ktd, "--headless",
                                    "--script", script], cwd=work, timeout=120,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                if r.returncode != 0:
                    raise Failure(f"{name}: the session ended with status {r.returncode}")
                u, s, m, e = r.stderr.decode().strip().split("\n")[-1].split()
                runs.append({"cpu": float(u) + float(s), "user": float(u), "sys": float(s),
                             "rss": int(m), "wall": float(e)})
            presses = 4 + len(setup) + len(keys) + 2
            res[name] = {"runs": runs, "sets": len(dialogs), "right": right, "wrong": wrong,
                         "presses": presses}
            self.log(f"  {name}: {len(dialogs)} sets, {right} right answers, {wrong} wrong, "
                     f"{presses} inputs; CPU " + " ".join(f"{r['cpu']:.2f}" for r in runs) + " s")
        return res


# ---- report -----------------------------------------------------------------------------

def med(xs):
    return statistics.median(xs) if xs else float("nan")


def mb(kb):
    return kb * 1024 / 1e6


def machine_info(build):
    cpu = "unknown"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass

    def run(cmd):
        try:
            return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, cwd=ROOT).stdout.strip()
        except OSError:
            return "?"
    debian = open("/etc/debian_version").read().strip() if os.path.exists("/etc/debian_version") else "?"
    build_type = "?"
    try:
        for line in open(os.path.join(build, "CMakeCache.txt")):
            if line.startswith("CMAKE_BUILD_TYPE:"):
                build_type = line.split("=", 1)[1].strip()
    except OSError:
        pass
    return {
        "cpu": cpu, "nproc": os.cpu_count(), "kernel": platform.release(), "debian": debian,
        "sdl": run(["sdl2-config", "--version"]),
        "commit": run(["git", "rev-parse", "--short", "HEAD"]),
        "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), "build": build_type,
        "load": " ".join(f"{v:.1f}" for v in os.getloadavg()),
    }


def report(a, info, st, idle, sess, fonts=None):
    lines = []
    out = lines.append

    def ok(c):
        return "yes" if c else "**no**"

    out(f"Measured on {info['date']}: {info['cpu']}, {info['nproc']} CPUs (nproc), Linux "
        f"{info['kernel']}, Debian {info['debian']}, SDL {info['sdl']}, under Xvfb (no GPU); "
        f"ktd at commit {info['commit']}, build type {info['build']}, window scale {SCALE} "
        f"({W} × {H}); load average at the end {info.get('load', '?')} (the machine is shared). "
        f"Medians of {a.runs} runs for start-up and the headless sessions, of "
        f"{a.idle_runs} runs of {a.idle:g} s for idling.")
    out("")
    out("### Start-up and memory in the window")
    out("")
    out("| Figure | ktd | reference | ratio | target | met |")
    out("|---|---:|---:|---:|---|---|")
    ref = st["reference"]
    ref_ms, ref_kb = med(ref["ms"]), med(ref["hwm"])
    for k, r in st.items():
        if k == "reference":
            continue
        ms = med(r["ms"])
        out(f"| exec to the first frame, {k} | {ms:.1f} ms | {ref_ms:.1f} ms | {ms / ref_ms:.2f} | "
            f"≤ 1.15 × reference | {ok(ms <= 1.15 * ref_ms)} |")
    ref_cpu = med(ref.get("cpu", []))
    for k, r in st.items():
        if k == "reference" or not r.get("cpu"):
            continue
        cpu = med(r["cpu"])
        out(f"| CPU time to the first frame, {k} | {cpu:.1f} ms | {ref_cpu:.1f} ms | "
            f"{cpu / ref_cpu:.2f} | (the same, less disturbed by the load) | – |")
    for k, r in st.items():
        if k == "reference":
            continue
        kb = med(r["hwm"])
        out(f"| peak memory (VmHWM) at the first screen, {k} | {mb(kb):.1f} MB | {mb(ref_kb):.1f} MB | "
            f"{kb / ref_kb:.2f} | ≤ 1.2 × reference | {ok(kb <= 1.2 * ref_kb)} |")
    iref = idle["reference"]
    ref_h = med([r["hwm"] for r in iref])
    peak = max((r["hwm"] for s, rs in idle.items() if s not in ("reference", SOUND_OFF) for r in rs),
               default=0)
    out(f"| peak memory (VmHWM), highest after any idle state below | {mb(peak):.1f} MB | "
        f"{mb(ref_h):.1f} MB | {peak / ref_h:.2f} | ≤ 1.2 × reference | {ok(peak <= 1.2 * ref_h)} |")
    if idle.get(SOUND_OFF):
        quiet = max(r["hwm"] for r in idle[SOUND_OFF])
        out(f"| peak memory (VmHWM), {SOUND_OFF} (--volume 0: no sound device) | {mb(quiet):.1f} MB | "
            f"{mb(ref_h):.1f} MB | {quiet / ref_h:.2f} | – | – |")
    out("")
    out(f"### Idle, {a.idle:g} s in each state (the mouse present)")
    out("")
    out("Clock ticks are utime + stime of /proc/PID/stat (1 tick = 1/%d s); CPU is the "
        "scheduler's run time of all threads (/proc/PID/task/*/schedstat); wake-ups are the "
        "voluntary context switches of all threads (/proc/PID/task/*/status)." % HZ)
    out("")
    out("| State | clock ticks, median (max) | CPU (share of one core) | wake-ups | per second | "
        "target | no tick | wake-ups |")
    out("|---|---:|---:|---:|---:|---|---|---|")
    for s, rs in idle.items():
        t = med([r["ticks"] for r in rs])
        tmax = max(r["ticks"] for r in rs)
        cpu = med([r["ms"] for r in rs])
        w = med([r["wakeups"] for r in rs])
        blink = s == BLINK_STATE
        target = ("no tick; 2 wake-ups a second (its blinking cell)" if blink
                  else "no tick, no wake-up")
        w_ok = w <= 2 * a.idle if blink else w == 0
        if s == "reference":
            marks = "– | –"
        else:
            marks = f"{ok(tmax == 0)} | {ok(w_ok)}"
        out(f"| {s} | {t:g} ({tmax}) | {cpu:.1f} ms ({cpu / (10 * a.idle):.3f} %) | {w:g} | "
            f"{w / a.idle:.2f} | {target} | {marks} |")
    traced = [r["sleeps"] for r in idle.get(BLINK_STATE, []) if r.get("sleeps")]
    if traced:
        out("")
        out(f"Where the {BLINK_STATE}'s wake-ups come from (strace of its poll calls for 4 s "
            f"after idling, medians of {len(traced)} runs): "
            f"{med([t['timer'] for t in traced]):.2f} a second end at their time limit (the next "
            f"blink phase), {med([t['reply'] for t in traced]):.2f} a second wait without a limit "
            f"for the X server's reply to the XSync with which SDL ends every update of the window "
            f"surface; {med([t['ready'] for t in traced]):.2f} a second return at once (the "
            f"socket is ready to write) and {med([t['other'] for t in traced]):.2f} are others.")
    out("")
    out("### Headless sessions")
    out("")
    out(f"{a.sets} practice sets in each mode over the whole range (all regions, basic and "
        f"advanced, every era: every question once, in file order), every question answered "
        f"right at the first try, from the first start in an empty folder to the farewell; "
        f"CPU time and maximum resident set size from /usr/bin/time.")
    out("")
    out("| Mode | inputs | CPU user+sys | target | met | max RSS | target | met |")
    out("|---|---:|---:|---|---|---:|---|---|")
    for name, r in sess.items():
        cpu = med([x["cpu"] for x in r["runs"]])
        rss = max(x["rss"] for x in r["runs"])
        out(f"| {name} | {r['presses']} | {cpu:.2f} s | < 1 s | {ok(cpu < 1)} | {mb(rss):.1f} MB | "
            f"≤ 8 MB | {ok(mb(rss) <= 8)} |")
    if fonts:
        out("")
        out("### Loading both fonts")
        out("")
        out(f"Google Benchmark `BM_LoadFonts` of `ktd_bench` (the glyph file "
            f"{fonts['file']} and the stroked script font parsed from scratch, as the first "
            f"machine of a process does), {len(fonts['real'])} repetitions.")
        out("")
        out("| Figure | wall, median | CPU, median |")
        out("|---|---:|---:|")
        out(f"| loading both fonts | {med(fonts['real']):.2f} ms | {med(fonts['cpu']):.2f} ms |")
    out("")
    out("### Every run")
    out("")
    for k, r in st.items():
        out(f"- start-up, {k}: " + ", ".join(f"{v:.1f}" for v in r["ms"]) + " ms; CPU "
            + ", ".join(f"{v:.1f}" for v in r.get("cpu", [])) + " ms; VmHWM "
            + ", ".join(str(v) for v in r["hwm"]) + " kB")
    for s, rs in idle.items():
        out(f"- idle, {s}: ticks " + ", ".join(str(r["ticks"]) for r in rs) + "; CPU "
            + ", ".join(f"{r['ms']:.1f}" for r in rs) + " ms; wake-ups "
            + ", ".join(str(r["wakeups"]) for r in rs) + "; preempted "
            + ", ".join(str(r["preempted"]) for r in rs) + "; threads "
            + ", ".join(str(r["threads"]) for r in rs) + "; VmHWM "
            + ", ".join(str(r["hwm"]) for r in rs) + " kB")
    if fonts:
        out("- loading both fonts: wall " + ", ".join(f"{v:.2f}" for v in fonts["real"]) + " ms; CPU "
            + ", ".join(f"{v:.2f}" for v in fonts["cpu"]) + " ms")
    for name, r in sess.items():
        out(f"- headless {name}: CPU " + ", ".join(f"{x['cpu']:.2f}" for x in r["runs"])
            + " s (user " + ", ".join(f"{x['user']:.2f}" for x in r["runs"]) + "); wall "
            + ", ".join(f"{x['wall']:.2f}" for x in r["runs"]) + " s; max RSS "
            + ", ".join(str(x["rss"]) for x in r["runs"]) + " kB")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=7, help="runs of start-up and sessions (default 7)")
    ap.add_argument("--idle", type=float, default=30, help="idle seconds per state (default 30)")
    ap.add_argument("--idle-runs", type=int, default=5, help="runs of each idle state (default 5)")
    ap.add_argument("--settle", type=float, default=5, help="seconds before an idle window (default 5)")
    ap.add_argument("--parallel", type=int, default=max(1, min(8, (os.cpu_count() or 2) - 1)),
                    help="idle runs at a time, each on its own Xvfb")
    ap.add_argument("--sets", type=int, default=30, help="question sets per headless session")
    ap.add_argument("--only", choices=["startup", "idle", "sessions", "fonts"], action="append")
    ap.add_argument("--state", choices=list(IDLE_STATES), action="append",
                    help="idle only in this state (default: all)")
    ap.add_argument("--results", default=os.path.join(ROOT, "bench", "RESULTS.md"),
                    help="where to write the results ('-' for nowhere)")
    ap.add_argument("--render", metavar="JSON",
                    help="only write the report again from the figures of an earlier run")
    a = ap.parse_args()
    signal.signal(signal.SIGTERM, _on_signal)
    if a.render:
        saved = json.load(open(a.render))
        for k, v in saved["args"].items():
            setattr(a, k, v)
        return write_report(a, saved["info"], saved["startup"], saved["idle"], saved["sessions"],
                            saved.get("fonts"))
    b = Bench(a)
    try:
        only = a.only or ["startup", "idle", "sessions", "fonts"]
        fonts = b.fonts() if "fonts" in only else None
        st = b.startup() if "startup" in only else {"reference": {"ms": [], "hwm": []}}
        idle = b.idle() if "idle" in only else {"reference": []}
        sess = b.sessions() if "sessions" in only else {}
    except Failure as e:
        print(f"bench: {e}", file=sys.stderr)
        return 1
    finally:
        subprocess.run(["rm", "-rf", b.tmp])
    if a.only:
        return 0
    info = machine_info(b.build)
    saved = os.path.join(b.build, "bench", "results.json")
    with open(saved, "w") as f:
        json.dump({"args": {k: getattr(a, k) for k in ("runs", "idle", "idle_runs", "sets")},
                   "info": info, "startup": st, "idle": idle, "sessions": sess, "fonts": fonts},
                  f, indent=1)
    return write_report(a, info, st, idle, sess, fonts)


WRITTEN = "Written by `scripts/bench`."


def write_report(a, info, st, idle, sess, fonts=None):
    text = report(a, info, st, idle, sess, fonts)
    print()
    print(text)
    if a.results != "-":
        # What stands above the figures (how they are made and what they say) and the web
        # page's section (bench/web.py) stay as they were.
        head, web = "# Measured speed and size\n\n", ""
        if os.path.exists(a.results):
            old = open(a.results, encoding="utf-8").read()
            at = old.find(WRITTEN)
            if at >= 0:
                head = old[:at]
            at = old.find("\n## The web page in headless Chromium\n")
            if at >= 0:
                web = "\n" + old[at + 1:]
        with open(a.results, "w", encoding="utf-8") as f:
            f.write(head + WRITTEN + "\n\n" + text + web)
        print(f"written to {a.results}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
