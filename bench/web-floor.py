#!/usr/bin/python3
"""What the page's start costs without its storage, and without anything but its program's
WebAssembly: the floors under the page's first frame, against the minimal page.

From PAGE it makes two cut-down copies and loads them interleaved with PAGE and the minimal
page (bench/web-reference.cpp), each load in a new headless Chromium with a new profile,
first frames as bench/web.py takes them:

  no storage    the page as it is, with a stand-in for the browser's storage that answers
                at once: the records' lock is granted in the same task, and there is no
                IndexedDB (the page then starts on an empty folder, as in a browser that
                stores nothing). What the page's own load costs to its first frame.
  module only   the page's head script, its WebAssembly's element and the call that
                unpacks and compiles it, then one black frame once the module is compiled:
                the cost of carrying the program, before any of its code runs.

  bench/web-floor.py [--page PAGE] [--runs N] [--throttle N]

Not part of the tests or of scripts/bench; what it showed is in bench/RESULTS.md.
"""

import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web  # noqa: E402

# Put first into the head: the lock granted at once, and no IndexedDB.
NO_STORAGE = """<script>
Object.defineProperty(navigator, 'locks', { value: { request(name, options, granted) {
  return Promise.resolve(granted({ name, mode: 'exclusive' })); } } });
Object.defineProperty(window, 'indexedDB', { value: undefined });
</script>"""

FRAME = """<script>
window.ktd = { frames: 0, waiting: false };
window.ktd.ready = ktdCompiled.then(() => {
  const c = document.getElementById('screen').getContext('2d');
  const image = c.createImageData(640, 400);
  for (let i = 3; i < image.data.length; i += 4) image.data[i] = 255;
  c.putImageData(image, 0, 0);
  window.ktd.frames = 1;
});
</script>"""


def one(pattern, text):
    found = re.findall(pattern, text, re.S)
    if len(found) != 1:
        sys.exit(f"web-floor: the page does not have one {pattern!r}")
    return found[0]


def cut_pages(page, out):
    with open(page, encoding="utf-8") as f:
        text = f.read()
    head = text.index("<head>") + len("<head>")
    no_storage = os.path.join(out, "no-storage.html")
    with open(no_storage, "w", encoding="utf-8") as f:
        f.write(text[:head] + NO_STORAGE + text[head:])
    start = one(r"<head>.*?(<script>.*?</script>)", text)
    module = one(r"(<script type=\"application/octet-stream\" id=\"program-wasm\">.*?</script>\s*"
                 r"<script>const ktdCompiled = .*?</script>)", text)
    module_only = os.path.join(out, "module-only.html")
    with open(module_only, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE html>\n<html lang="ja"><head><meta charset="utf-8"><title>module only</title>\n'
                + start + "\n" + module + '\n</head><body style="margin:0;background:#000">'
                '<canvas id="screen" width="640" height="400"></canvas>\n' + FRAME + "</body></html>\n")
    return no_storage, module_only


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--page", default=os.path.join(web.ROOT, "build-web", "tokinowatari.html"))
    ap.add_argument("--runs", type=int, default=9, help="loads of each page (default 9)")
    ap.add_argument("--throttle", type=float, default=1, help="the tab's CPU slowed down N times")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="ktd-floor-")
    try:
        reference = web.build_reference(os.path.join(work, "reference"))
        no_storage, module_only = cut_pages(a.page, work)
        pages = [("the page", a.page), ("no storage", no_storage), ("module only", module_only),
                 ("minimal page", reference)]
        firsts = {name: [] for name, _ in pages}
        for i in range(a.runs):
            for name, path in (pages if i % 2 == 0 else pages[::-1]):
                firsts[name].append(web.load(path, work, 0, 0, False, a.throttle)["first_ms"])
        minimal = statistics.median(firsts["minimal page"])
        print(f"| page (CPU slowed {a.throttle:g} x, {a.runs} loads) | first frame, median | "
              "× the minimal page | loads |")
        print("|---|---:|---:|---|")
        for name, _ in pages:
            m = statistics.median(firsts[name])
            print(f"| {name} | {m:.1f} ms | {m / minimal:.2f} × | "
                  + " ".join(f"{x:.0f}" for x in firsts[name]) + " |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
