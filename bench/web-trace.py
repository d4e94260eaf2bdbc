#!/usr/bin/python3
"""Where one load of a page spends its time until the first frame, from Chromium's own trace.

Loads PAGE once in a new headless Chromium with a new profile, tracing the devtools.timeline,
blink, v8, v8.wasm and loading categories (through chromedriver's performance log), and prints
for the renderer's main thread, from the navigation's start to the first drawing on
<canvas id="screen">: its top-level tasks of 1 ms or more with what they hold, the time each
kind of event took in all, the time of the other threads, and marks of the moments the page
asks for and gets its records' lock and store and instantiates its WebAssembly.

  bench/web-trace.py PAGE [--throttle N] [--json FILE]

Not part of the tests or of scripts/bench; what it showed is in bench/RESULTS.md.
"""

import argparse
import collections
import json
import os
import shutil
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CATEGORIES = ("devtools.timeline", "blink", "blink.user_timing", "v8", "v8.wasm", "loading",
              "toplevel", "disabled-by-default-devtools.timeline")

# Events that only wrap others, left out of what a task holds.
WRAPPERS = {"ThreadControllerImpl::RunTask", "Receive mojo message", "SimpleWatcher::OnHandleReady",
            "HTMLDocumentParser::DeferredPumpTokenizerIfPossible", "HTMLDocumentParser::PumpTokenizerIfPossible",
            "HTMLDocumentParser::PumpTokenizer", "HTMLDocumentParser::RunScriptsForPausedTreeBuilder",
            "HTMLParserScriptRunner::execute", "PendingScript::ExecuteScriptBlock", "AsyncTask Run",
            "BlinkScheduler_OnTaskCompleted", "BlinkScheduler_PerformMicrotaskCheckpoint"}

PROBE = r"""(() => {
    const mark = (name) => performance.mark(name);
    const proto = CanvasRenderingContext2D.prototype;
    let drawn = false;
    for (const name of ["putImageData", "drawImage"]) {
        const original = proto[name];
        proto[name] = function (...args) {
            if (!drawn && this.canvas && this.canvas.id === "screen") {
                drawn = true;
                mark("first frame");
                window.__first = performance.now();
            }
            return original.apply(this, args);
        };
    }
    const open = IDBFactory.prototype.open;
    IDBFactory.prototype.open = function (...args) {
        mark("store asked for: " + args[0]);
        const r = open.apply(this, args);
        r.addEventListener("success", () => mark("store open: " + args[0]));
        return r;
    };
    if (navigator.locks) {
        const request = navigator.locks.request.bind(navigator.locks);
        navigator.locks.request = function (...args) {
            mark("lock asked for");
            const fn = args[args.length - 1];
            args[args.length - 1] = (lock) => { mark("lock answered"); return fn(lock); };
            return request(...args);
        };
    }
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = function (...args) {
        mark("instantiating");
        return instantiate.apply(this, args).then((r) => { mark("instantiated"); return r; });
    };
})();"""


def trace(page, throttle):
    profile = tempfile.mkdtemp(prefix="ktd-web-trace-")
    o = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-sandbox", f"--user-data-dir={profile}", "--window-size=1280,900",
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-extensions", "--hide-scrollbars", "--mute-audio"):
        o.add_argument(arg)
    o.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    o.add_experimental_option("perfLoggingPrefs", {"traceCategories": ",".join(CATEGORIES),
                                                   "enableNetwork": False, "enablePage": False})
    d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
    try:
        d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
        if throttle != 1:
            d.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": throttle})
        d.get("file://" + os.path.abspath(page))
        for _ in range(600):
            if d.execute_script("return window.__first || null"):
                break
            time.sleep(0.05)
        time.sleep(0.5)
        events = []
        for entry in d.get_log("performance"):
            m = json.loads(entry["message"])["message"]
            if m["method"] == "Tracing.dataCollected":
                events.append(m["params"])
        return events
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)


def report(events, out):
    first = [e for e in events if e.get("name") == "first frame"]
    if not first:
        sys.exit("web-trace: the trace has no first frame (try again: the log may have been cut)")
    pid, tid, end = first[-1]["pid"], first[-1]["tid"], first[-1]["ts"]
    starts = [e["ts"] for e in events if e.get("name") == "navigationStart" and e["pid"] == pid
              and e.get("args", {}).get("data", {}).get("documentLoaderURL", "").startswith("file")]
    t0 = max(t for t in starts if t <= end)
    ms = lambda t: (t - t0) / 1000   # noqa: E731
    own = sorted((e for e in events if e["pid"] == pid and e["tid"] == tid and e.get("ph") == "X"
                  and t0 <= e["ts"] <= end), key=lambda e: (e["ts"], -e.get("dur", 0)))

    def children(parent, among):
        out, until = [], -1
        for e in among:
            if e is parent or e["ts"] < until:
                continue
            if parent and not (parent["ts"] <= e["ts"] and e["ts"] + e.get("dur", 0) <= parent["ts"] + parent["dur"]):
                continue
            out.append(e)
            until = e["ts"] + e.get("dur", 0)
        return out
    top = children(None, own)
    print(f"first frame at {ms(end):.1f} ms; the main thread busy {sum(e.get('dur', 0) for e in top) / 1000:.1f} ms "
          f"of it", file=out)
    print("\ntop-level tasks of 1 ms or more (start, length, what they hold of 1 ms or more):", file=out)
    for e in top:
        if e.get("dur", 0) < 1000:
            continue
        inside = [k for k in own if k is not e and e["ts"] <= k["ts"] < e["ts"] + e["dur"]
                  and k.get("dur", 0) >= 1000 and k["name"] not in WRAPPERS]
        print(f"  {ms(e['ts']):7.1f} +{e['dur'] / 1000:6.1f}  " +
              ", ".join(f"{k['name']} {k['dur'] / 1000:.1f}" for k in inside[:14]), file=out)
    totals, counts = collections.Counter(), collections.Counter()
    for e in own:
        totals[e["name"]] += e.get("dur", 0)
        counts[e["name"]] += 1
    print("\nthe main thread's events in all (nested ones counted in their parents too):", file=out)
    for name, d in totals.most_common(40):
        print(f"  {d / 1000:8.1f} ms  x{counts[name]:<4} {name}", file=out)
    others = collections.Counter()
    for e in events:
        if e["pid"] == pid and e["tid"] != tid and e.get("ph") == "X" and t0 <= e["ts"] <= end:
            if e["name"].startswith(("wasm.", "v8.wasm")) or "Decompress" in e["name"]:
                others[e["name"]] += e.get("dur", 0)
    print("\nthe renderer's other threads (WebAssembly, decompression):", file=out)
    for name, d in others.most_common(12):
        print(f"  {d / 1000:8.1f} ms  {name}", file=out)
    print("\nmarks:", file=out)
    for e in sorted(events, key=lambda e: e["ts"]):
        if (e["pid"] == pid and "user_timing" in e.get("cat", "") and t0 <= e["ts"] <= end + 1
                and not e["name"].startswith(("dom", "load", "unload", "response", "fetch", "navigation",
                                              "commit"))):
            print(f"  {ms(e['ts']):7.1f} {e['name']}", file=out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("page")
    ap.add_argument("--throttle", type=float, default=1, help="slow the tab's CPU down this many times")
    ap.add_argument("--json", help="also write the trace's events to this file")
    a = ap.parse_args()
    events = trace(a.page, a.throttle)
    if a.json:
        with open(a.json, "w", encoding="utf-8") as f:
            json.dump(events, f)
    report(events, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
