"""A private Xvfb server on a display number it picks itself."""

import os
import subprocess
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
