#!/usr/bin/python3
"""Measures the web page in Debian's headless Chromium against a minimal Emscripten page.

The reference page (bench/web-reference.cpp, built here with em++ -sSINGLE_FILE into a page
of the same shape) draws one 640 x 400 frame on the same canvas and does nothing else.
Both pages are measured in the same run, each load in a new browser with a new profile:

  size          bytes of each page file
  start-up      navigation to the first drawing on <canvas id="screen">: a script run
                before the page's own notes performance.now() (counted from the
                navigation's start) at the first putImageData or drawImage on it; also
                with the tab's CPU slowed down (--throttle, as a school laptop), and as a
                returning student: in a profile in which the page was loaded once, its
                browser ended (so its records' store exists), copied afresh for each load
  memory        after the first frame and a pause: the JS heap (CDP Runtime.getHeapUsage),
                the WebAssembly memory (the byte length of the module's memory, caught as
                the module is instantiated), the renderer process's VmRSS and VmHWM
  Firefox       the first frame in headless firefox-esr as well (bench/web-firefox.mjs,
                puppeteer-core over WebDriver BiDi, as the page's Firefox tests drive it)
  idle          over a while at a waiting screen (the first screen; for the page also
                the main menu): the tab's renderer's CPU clock ticks (/proc/PID/stat), the
                main thread's task and script time (CDP Performance.getMetrics
                TaskDuration, ScriptDuration) and the frames drawn

Run through scripts/bench --web, which builds the page and the tools first. Writes its
section at the end of bench/RESULTS.md, keeping what is above it.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # nothing written beside the scripts
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "scripts"))
import web_browser as wb  # noqa: E402

ROOT = wb.ROOT
SECTION = "## The web page in headless Chromium"
FIREFOX = "/usr/bin/firefox-esr"

PROBE = r"""
(() => {
    const probe = window.__probe = {firstPut: null, memories: [], wasmStart: null, wasmEnd: null};
    const proto = CanvasRenderingContext2D.prototype;
    for (const name of ["putImageData", "drawImage"]) {
        const original = proto[name];
        proto[name] = function (...args) {
            if (probe.firstPut === null && this.canvas && this.canvas.id === "screen")
                probe.firstPut = performance.now();
            return original.apply(this, args);
        };
    }
    const WA = WebAssembly;
    const keep = result => {
        const instance = result.instance || result;
        for (const v of Object.values(instance.exports || {}))
            if (v instanceof WA.Memory) probe.memories.push(v);
        return result;
    };
    for (const name of ["compile", "compileStreaming", "instantiate", "instantiateStreaming"]) {
        const original = WA[name];
        if (original) WA[name] = function (...args) {
            if (probe.wasmStart === null) probe.wasmStart = performance.now();
            return original.apply(this, args).then(r => {
                if (probe.wasmEnd === null) probe.wasmEnd = performance.now();
                return keep(r);
            });
        };
    }
    const Memory = WA.Memory;
    WA.Memory = function (d) { const m = new Memory(d); probe.memories.push(m); return m; };
    WA.Memory.prototype = Memory.prototype;
})();
"""

PAGE = """<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>reference</title>
<style>body {{ margin: 0; background: #000; }} canvas {{ image-rendering: pixelated; }}</style>
</head><body><canvas id="screen" width="640" height="400"></canvas>
<script>window.ktd = {{frames: 0, waiting: false}};
window.ktd.ready = new Promise(resolve => {{ window.ktd.markReady = resolve; }});</script>
<script>{js}</script>
</body></html>
"""


def build_reference(out_dir):
    """Builds the reference page; returns its path."""
    os.makedirs(out_dir, exist_ok=True)
    js = os.path.join(out_dir, "web-reference.js")
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    # As scripts/web: without write access to the package's cache, a user's own.
    if not os.access("/usr/share/emscripten/cache", os.W_OK):
        env.setdefault("EM_CACHE", os.path.expanduser("~/.cache/emscripten"))
    subprocess.run(["em++", "-std=c++20", "-O2", "-Wall", "-Wextra", "-sSINGLE_FILE",
                    "-sENVIRONMENT=web", "-o", js, os.path.join(ROOT, "bench", "web-reference.cpp")],
                   check=True, env=env)
    page = os.path.join(out_dir, "web-reference.html")
    with open(js, encoding="utf-8") as f:
        code = f.read().replace("</script", "<\\/script")
    with open(page, "w", encoding="utf-8") as f:
        f.write(PAGE.format(js=code))
    return page


def idle_figures(b, pid, settle, seconds):
    """CPU of the tab's renderer and its main thread's task time over SECONDS of waiting."""
    time.sleep(settle)
    f0, m0, t0 = b.js("return window.ktd.frames"), b.metrics(), wb.cpu_ticks(pid)
    time.sleep(seconds)
    f1, m1, t1 = b.js("return window.ktd.frames"), b.metrics(), wb.cpu_ticks(pid)
    return {"ticks": t1 - t0,
            "task_ms": 1000 * (m1["TaskDuration"] - m0["TaskDuration"]),
            "script_ms": 1000 * (m1["ScriptDuration"] - m0["ScriptDuration"]),
            "frames": f1 - f0}


def to_main_menu(b):
    """The first start's two name prompts, as the end-to-end session answers them."""
    for step in wb.e2e_steps():
        if step[0] == "shot":
            b.settle()
            if step[1] == "05-menu":
                if "recmk.rec" not in b.files():
                    raise wb.PageError("the name prompts did not make the record set mk")
                return
        else:
            wb.give(b, step)
    raise wb.PageError("the session has no main menu")


def returning_profile(page, work):
    """A profile in which PAGE was loaded once, what it stored written, and its browser
    ended: what a student who comes back brings."""
    profile = tempfile.mkdtemp(dir=work)
    b = wb.Browser(profile)
    try:
        b.open(page)
        # The page's saves so far are in its store (the reference page has none).
        b.js_async("const done = arguments[arguments.length - 1];"
                   "Promise.resolve(window.ktd.flushed).then(() => done(true), () => done(false));")
    finally:
        b.close()
    return profile


def load(page, work, settle, idle, menu, throttle=1, profile_from=None):
    """One load of PAGE in a new browser: start-up and memory; with IDLE, idle figures at
    the first screen and, with MENU, at the main menu. THROTTLE slows the tab's CPU down
    that many times (DevTools Emulation.setCPUThrottlingRate) for the whole load. With
    PROFILE_FROM, the browser starts on a fresh copy of that profile instead of a new one."""
    profile = tempfile.mkdtemp(dir=work)
    if profile_from:
        shutil.copytree(profile_from, profile, symlinks=True, dirs_exist_ok=True)
    b = wb.Browser(profile, probe=PROBE)
    try:
        if throttle != 1:
            b.cdp("Emulation.setCPUThrottlingRate", rate=throttle)
        b.open(page)
        first, wasm_start, wasm_end, parsed = b.js(
            "const p = window.__probe, n = performance.getEntriesByType('navigation')[0];"
            "return [p.firstPut, p.wasmStart, p.wasmEnd, n ? n.domInteractive : null];")
        if first is None:
            raise wb.PageError(f"{page}: nothing was drawn on the canvas")
        time.sleep(settle)
        heap = b.cdp("Runtime.getHeapUsage")
        wasm = b.js("return Math.max(0, ...window.__probe.memories.map(m => m.buffer.byteLength))")
        pid = b.page_renderer()
        r = {"first_ms": first, "parsed_ms": parsed, "wasm_start_ms": wasm_start,
             "wasm_end_ms": wasm_end, "heap_used": heap["usedSize"], "heap_total": heap["totalSize"],
             "wasm": wasm, "rss_kb": wb.status_kb(pid, "VmRSS"), "hwm_kb": wb.status_kb(pid, "VmHWM")}
        if idle:
            r["idle first"] = idle_figures(b, pid, settle, idle)
            if menu:
                to_main_menu(b)
                r["idle menu"] = idle_figures(b, pid, settle, idle)
        return r
    finally:
        b.close()
        shutil.rmtree(profile, ignore_errors=True)


def firefox_loads(a, pages, work):
    """First frames in Firefox (bench/web-firefox.mjs), {name: [result...]}; None without
    puppeteer-core."""
    modules = a.puppeteer or os.path.join(ROOT, "scripts", "firefox-bridge", "node_modules")
    if not os.path.isdir(os.path.join(modules, "puppeteer-core")) or not os.path.exists(FIREFOX):
        print(f"web bench: no Firefox measurement (puppeteer-core in {modules}, {FIREFOX})",
              file=sys.stderr)
        return None
    probe = os.path.join(work, "probe.js")
    with open(probe, "w", encoding="utf-8") as f:
        f.write(PROBE)
    names = {os.path.abspath(p): name for name, p in pages.items()}
    out = subprocess.run(["node", os.path.join(ROOT, "bench", "web-firefox.mjs"), modules, probe,
                          str(a.runs)] + list(names), check=True, stdout=subprocess.PIPE,
                         text=True).stdout
    results = {name: [] for name in pages}
    for line in out.splitlines():
        r = json.loads(line)
        results[names[os.path.abspath(r["page"])]].append(r)
    return results


def med(rs, key):
    return statistics.median(r[key] for r in rs)


def report(a, pages, results):
    ref, ktd = results["reference"], results["page"]
    fox = results.get("firefox")
    slow_ref, slow = results["reference, slowed"], results["page, slowed"]
    back_ref, back = results["reference, returning"], results["page, returning"]
    out = []
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT,
                            stdout=subprocess.PIPE, text=True).stdout.strip()
    version = subprocess.run(["chromium", "--version"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout.strip()
    out.append(f"Measured on {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} with "
               f"{version} (headless, no GPU), page of commit {commit}; load average at the "
               f"end {' '.join(f'{v:.1f}' for v in os.getloadavg())} (the machine is shared). "
               f"Each load in a new browser with a new profile (the page's first start: the "
               f"record-set name prompt); medians of {a.runs} loads, idle over {a.idle:g} s "
               f"in {a.idle_runs} of them, after {a.settle:g} s of settling."
               + (" A returning student's loads each start a new browser on a fresh copy of "
                  "one profile in which the same page was loaded once and its browser ended."
                  if results["page, returning"] else ""))
    out.append("")
    size, ref_size = os.path.getsize(pages["page"]), os.path.getsize(pages["reference"])
    first, ref_first = med(ktd, "first_ms"), med(ref, "first_ms")

    def yes(c):
        return "yes" if c else "**no**"
    out.append("| Figure | page | reference | ratio | target | met |")
    out.append("|---|---:|---:|---:|---|---|")
    out.append(f"| size of the file | {size / 1e6:.2f} MB | {ref_size / 1e3:.1f} kB | "
               f"{size / ref_size:.0f} | ≤ 1 MB | {yes(size <= 1e6)} |")
    out.append(f"| navigation to the first frame | {first:.0f} ms | {ref_first:.0f} ms | "
               f"{first / ref_first:.2f} | ≤ 2 × reference | {yes(first <= 2 * ref_first)} |")
    if slow and slow_ref:
        sf, srf = med(slow, "first_ms"), med(slow_ref, "first_ms")
        out.append(f"| the same, the CPU slowed {a.throttle:g} × | {sf:.0f} ms | {srf:.0f} ms | "
                   f"{sf / srf:.2f} | ≤ 1 s and ≤ 2 × reference | "
                   f"{yes(sf <= 1000 and sf <= 2 * srf)} |")
    if back and back_ref:
        bf, brf = med(back, "first_ms"), med(back_ref, "first_ms")
        out.append(f"| the same, a returning student (the profile of one earlier load) | "
                   f"{bf:.0f} ms | {brf:.0f} ms | {bf / brf:.2f} | ≤ 2 × reference | "
                   f"{yes(bf <= 2 * brf)} |")
    if fox:
        ff, rff = med(fox["page"], "first_ms"), med(fox["reference"], "first_ms")
        out.append(f"| navigation to the first frame in Firefox ({firefox_version()}) | {ff:.0f} ms | "
                   f"{rff:.0f} ms | {ff / rff:.2f} | ≤ 2 × reference | {yes(ff <= 2 * rff)} |")
    for key, name in (("heap_used", "JS heap used"), ("heap_total", "JS heap allocated"),
                      ("wasm", "WebAssembly memory")):
        v, rv = med(ktd, key), med(ref, key)
        out.append(f"| {name} | {v / 1e6:.1f} MB | {rv / 1e6:.1f} MB | {v / rv:.1f} | – | – |")
    for key, name in (("rss_kb", "renderer process, VmRSS"), ("hwm_kb", "renderer process, VmHWM")):
        v, rv = med(ktd, key) * 1024, med(ref, key) * 1024
        out.append(f"| {name} | {v / 1e6:.0f} MB | {rv / 1e6:.0f} MB | {v / rv:.2f} | – | – |")
    out.append("")
    out.append(f"Idle: {a.idle:g} s at a waiting screen; CPU clock ticks of the tab's renderer "
               f"(utime + stime of /proc/PID/stat, 1 tick = 1/{os.sysconf('SC_CLK_TCK')} s), the "
               f"main thread's task and script time (CDP Performance.getMetrics), frames drawn. "
               f"Script time counts everything the page runs (its timers, its frame loop, its "
               f"WebAssembly); the ticks and the task time also hold Chromium's own work in the "
               f"renderer (its garbage collector, the compositor), which the reference page "
               f"shows too.")
    out.append("")
    out.append("| Screen | clock ticks, median (max) | task time | script time | frames | target | met |")
    out.append("|---|---:|---:|---:|---:|---|---|")
    rows = (("reference page, after its one frame", ref, "idle first", None),
            ("page, first start: record-set name prompt (a blinking cell)", ktd, "idle first",
             "2 frames a second, nothing else"),
            ("page, main menu", ktd, "idle menu", "no frame, no script time"))
    for name, rs, key, target in rows:
        xs = [r[key] for r in rs if key in r]
        if not xs:
            continue
        ticks = [x["ticks"] for x in xs]
        frames = statistics.median(x["frames"] for x in xs)
        if target is None:
            met = "–"
        elif key == "idle menu":
            met = yes(all(x["frames"] == 0 and x["script_ms"] <= 1 for x in xs))
        else:
            met = yes(all(x["frames"] <= 2 * a.idle + 1 for x in xs))
        out.append(f"| {name} | {statistics.median(ticks):g} ({max(ticks)}) | "
                   f"{statistics.median(x['task_ms'] for x in xs):.1f} ms | "
                   f"{statistics.median(x['script_ms'] for x in xs):.1f} ms | {frames:g} | "
                   f"{target or '–'} | {met} |")
    out.append("")
    out.append("Every load:")
    out.append("")
    for name, rs in (("page", ktd), ("reference", ref), (f"page, CPU slowed {a.throttle:g} ×", slow),
                     (f"reference, CPU slowed {a.throttle:g} ×", slow_ref),
                     ("page, returning student", back), ("reference, returning student", back_ref)):
        if not rs:
            continue
        out.append(f"- {name}: first frame " + ", ".join(f"{r['first_ms']:.0f}" for r in rs)
                   + " ms (the page parsed at " + ", ".join(f"{r['parsed_ms'] or 0:.0f}" for r in rs)
                   + "; WebAssembly compiled and instantiated from "
                   + ", ".join(f"{r['wasm_start_ms'] or 0:.0f}–{r['wasm_end_ms'] or 0:.0f}" for r in rs)
                   + " ms); JS heap used " + ", ".join(f"{r['heap_used'] / 1e6:.2f}" for r in rs)
                   + " MB; wasm " + ", ".join(f"{r['wasm'] / 1e6:.1f}" for r in rs)
                   + " MB; VmHWM " + ", ".join(str(r["hwm_kb"]) for r in rs) + " kB")
        if fox and name in fox:
            out.append(f"- {name}, Firefox: first frame " + ", ".join(f"{r['first_ms']:.0f}" for r in fox[name])
                       + " ms (the page parsed at " + ", ".join(f"{r['parsed_ms'] or 0:.0f}" for r in fox[name])
                       + ")")
        for key in ("idle first", "idle menu"):
            xs = [r[key] for r in rs if key in r]
            if xs:
                out.append(f"- {name}, {key}: ticks " + ", ".join(str(x["ticks"]) for x in xs)
                           + "; task " + ", ".join(f"{x['task_ms']:.1f}" for x in xs)
                           + " ms; script " + ", ".join(f"{x['script_ms']:.1f}" for x in xs)
                           + " ms; frames " + ", ".join(str(x["frames"]) for x in xs))
    return "\n".join(out) + "\n"


def firefox_version():
    return subprocess.run([FIREFOX, "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout.strip() or "firefox-esr"


def write_section(path, text):
    old = open(path, encoding="utf-8").read() if os.path.exists(path) else "# Measured speed and size\n"
    head = old.split("\n" + SECTION + "\n")[0].rstrip("\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + "\n\n" + SECTION + "\n\n" + text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--page", default=os.path.join(ROOT, "build-web", "tokinowatari.html"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build-web", "bench"),
                    help="where the reference page is built")
    ap.add_argument("--runs", type=int, default=7, help="loads of each page (default 7)")
    ap.add_argument("--idle", type=float, default=20, help="idle seconds (default 20)")
    ap.add_argument("--idle-runs", type=int, default=3, help="loads with an idle measurement")
    ap.add_argument("--settle", type=float, default=3, help="seconds after the first frame")
    ap.add_argument("--throttle", type=float, default=4,
                    help="also load each page with the CPU slowed this many times, as on a "
                         "slow laptop (default 4; 1: not)")
    ap.add_argument("--no-returning", dest="returning", action="store_false",
                    help="leave out the loads on the profile of an earlier load")
    ap.add_argument("--puppeteer", help="the node_modules folder with puppeteer-core, for "
                    "Firefox (default: the test suite's, scripts/firefox-bridge/node_modules)")
    ap.add_argument("--results", default=os.path.join(ROOT, "bench", "RESULTS.md"),
                    help="where to write the results ('-' for nowhere)")
    a = ap.parse_args()
    if not os.path.exists(a.page):
        print(f"web bench: no page at {a.page} (scripts/web builds it)", file=sys.stderr)
        return 1
    pages = {"page": a.page, "reference": build_reference(a.out)}
    work = tempfile.mkdtemp(prefix="ktd-web-bench-")
    results = {"page": [], "reference": [], "page, slowed": [], "reference, slowed": [],
               "page, returning": [], "reference, returning": []}
    try:
        earlier = {name: returning_profile(pages[name], work) for name in pages} if a.returning else {}
        for i in range(a.runs):
            for name in ("reference", "page"):   # interleaved, so that load changes hit both
                r = load(pages[name], work, a.settle, a.idle if i < a.idle_runs else 0,
                         name == "page")
                results[name].append(r)
                print(f"{name} {i + 1}: {r}", flush=True)
            if a.throttle != 1:
                for name in ("reference", "page"):
                    r = load(pages[name], work, a.settle, 0, False, a.throttle)
                    results[name + ", slowed"].append(r)
                    print(f"{name}, slowed {i + 1}: {r}", flush=True)
            for name in earlier:
                r = load(pages[name], work, a.settle, 0, False, profile_from=earlier[name])
                results[name + ", returning"].append(r)
                print(f"{name}, returning {i + 1}: {r}", flush=True)
        results["firefox"] = firefox_loads(a, pages, work)
    except wb.PageError as e:
        print(f"web bench: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    text = report(a, pages, results)
    print()
    print(text)
    if a.results != "-":
        write_section(a.results, text)
        print(f"written to {a.results}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
