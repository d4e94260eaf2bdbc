"""A private Xvfb server on a display number it picks itself.

    python3 -m ktdtest.xvfb run [--size WxH] -- COMMAND [ARG...]

runs COMMAND on a new server (DISPLAY set, KTDTEST_XVFB set to it, no Wayland) and stops
the server after it, ending with COMMAND's status; a TERM or HUP to the runner goes on to
COMMAND (an interrupt from the terminal reaches both at once)."""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

from . import procs


class Xvfb:
    def __init__(self, work, size=(1600, 1000), limit=15):
        os.makedirs(work, exist_ok=True)
        r, w = os.pipe()
        self.log = open(os.path.join(work, "xvfb.log"), "wb")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{size[0]}x{size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT, start_new_session=True)
        os.close(w)
        number, until = b"", time.monotonic() + limit
        os.set_blocking(r, False)
        try:
            while not number.endswith(b"\n") and time.monotonic() < until:
                try:
                    chunk = os.read(r, 16)
                    if not chunk:
                        break
                    number += chunk
                except BlockingIOError:
                    if self.proc.poll() is not None:
                        break
                    time.sleep(0.02)
        finally:
            os.close(r)
        if not number.strip().isdigit():
            self.close()
            raise RuntimeError(f"Xvfb did not start (see {self.log.name})")
        self.display = ":" + number.strip().decode()

    def env(self, base=None, **more):
        """An environment for programs on this display (no Wayland beside it)."""
        e = dict(os.environ if base is None else base, DISPLAY=self.display, **more)
        e.pop("WAYLAND_DISPLAY", None)
        return e

    def close(self):
        if self.proc:
            procs.stop(self.proc)
            self.proc = None
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def run(command, size=(1600, 1000)):
    """Runs COMMAND on its own server; returns its exit status (128 + N after signal N)."""
    with tempfile.TemporaryDirectory(prefix="ktd-xvfb-") as work:
        try:
            server = Xvfb(work, size=size)
        except RuntimeError:
            with open(os.path.join(work, "xvfb.log"), errors="replace") as f:
                sys.stderr.write(f.read())
            print("ktdtest.xvfb: Xvfb did not start", file=sys.stderr)
            return 1
        with server:
            child = subprocess.Popen(command, env=server.env(KTDTEST_XVFB=server.display))

            def forward(sig, _frame):
                child.send_signal(sig)

            signal.signal(signal.SIGINT, signal.SIG_IGN)
            for sig in (signal.SIGTERM, signal.SIGHUP):
                signal.signal(sig, forward)
            status = child.wait()
        return 128 - status if status < 0 else status


def main(argv):
    ap = argparse.ArgumentParser(prog="python3 -m ktdtest.xvfb")
    sub = ap.add_subparsers(dest="what", required=True)
    r = sub.add_parser("run", help="run a command on a private Xvfb display")
    r.add_argument("--size", default="1600x1000", help="the screen, WIDTHxHEIGHT")
    r.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args(argv)
    command = a.command[1:] if a.command[:1] == ["--"] else a.command
    if not command:
        ap.error("no command to run")
    width, _, height = a.size.partition("x")
    return run(command, (int(width), int(height)))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
