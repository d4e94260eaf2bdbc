"""Drives the web page in Debian's headless Chromium, through chromium-driver and selenium.

Shared by scripts/web-test, bench/web.py and scripts/web-screenshots. Input goes in through
the DevTools protocol as trusted browser input (key, text, IME and touch events), so the
page sees what a keyboard, an input method or a finger would give it. The page's test
hooks (window.ktd: ready, frames, waiting, files(), flushed) are the only things read
from inside the page besides the canvas.
"""

import base64
import os
import subprocess
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
W, H = 640, 400
CHROMEDRIVER = "/usr/bin/chromedriver"


class PageError(Exception):
    pass


# PC-98 key names of the headless host's scripts -> (code, key, Windows key code, text).
KEYS = {
    "ESC": ("Escape", "Escape", 27, ""),
    "BS": ("Backspace", "Backspace", 8, ""),
    "TAB": ("Tab", "Tab", 9, ""),
    "RETURN": ("Enter", "Enter", 13, "\r"),
    "SPACE": ("Space", " ", 32, " "),
    "DEL": ("Delete", "Delete", 46, ""),
    "UP": ("ArrowUp", "ArrowUp", 38, ""),
    "DOWN": ("ArrowDown", "ArrowDown", 40, ""),
    "LEFT": ("ArrowLeft", "ArrowLeft", 37, ""),
    "RIGHT": ("ArrowRight", "ArrowRight", 39, ""),
    "HOMECLR": ("Home", "Home", 36, ""),
    "HELP": ("End", "End", 35, ""),
    "KPMINUS": ("NumpadSubtract", "-", 109, "-"),
}
for _d in range(10):
    KEYS[f"KP{_d}"] = (f"Numpad{_d}", str(_d), 96 + _d, str(_d))
    KEYS[str(_d)] = (f"Digit{_d}", str(_d), 48 + _d, str(_d))
for _c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
    KEYS[_c] = (f"Key{_c}", _c.lower(), ord(_c), _c.lower())

# What the ten-key pad's digits send while NumLock is off: the same code, a cursor key.
NUMLOCK_OFF = {0: ("Insert", 45), 1: ("End", 35), 2: ("ArrowDown", 40), 3: ("PageDown", 34),
               4: ("ArrowLeft", 37), 5: ("Clear", 12), 6: ("ArrowRight", 39), 7: ("Home", 36),
               8: ("ArrowUp", 38), 9: ("PageUp", 33)}

# The on-screen key of each PC-98 key name (its data-code).
TOUCH_CODES = {name: key[0] for name, key in KEYS.items()
               if name.startswith("KP") or name in
               ("ESC", "BS", "RETURN", "SPACE", "DEL", "UP", "DOWN", "LEFT", "RIGHT", "HOMECLR", "HELP")}

# Waits for the page to settle at the picture in window.__want; resolves with what it saw.
_WAIT_PICTURE = r"""
const limit = arguments[0], done = arguments[arguments.length - 1];
const want = window.__want, screen = document.getElementById("screen");
const copy = document.createElement("canvas");
copy.width = 640; copy.height = 400;
const cx = copy.getContext("2d", {willReadFrequently: true});
const start = performance.now();
let diff = -1;
function step() {
    const k = window.ktd || {};
    if (screen && k.waiting) {
        cx.clearRect(0, 0, 640, 400);
        cx.drawImage(screen, 0, 0);
        const got = cx.getImageData(0, 0, 640, 400).data;
        diff = 0;
        for (let i = 0; i < got.length; i += 4)
            if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2] ||
                got[i + 3] !== want[i + 3]) diff++;
        if (diff === 0) return done({ok: true, diff: 0, waiting: true, frames: k.frames});
    }
    if (performance.now() - start > limit)
        return done({ok: false, diff: diff, waiting: !!k.waiting, frames: k.frames,
                     canvas: screen ? [screen.width, screen.height] : null});
    setTimeout(step, 15);
}
step();
"""

# Keeps the page's uncaught errors, for the tests' failure messages.
_ERRORS = r"""
window.__page_errors = [];
addEventListener("error", e => window.__page_errors.push(e.message || String(e)));
addEventListener("unhandledrejection", e => window.__page_errors.push("unhandled: " + e.reason));
"""

_FILES = r"""
const done = arguments[arguments.length - 1];
Promise.resolve(window.ktd.flushed).then(() => window.ktd.files()).then(files => {
    const out = {};
    for (const [name, bytes] of Object.entries(files)) {
        let s = "";
        for (let i = 0; i < bytes.length; i += 0x8000)
            s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        out[name] = btoa(s);
    }
    done({ok: true, files: out});
}, e => done({ok: false, error: String(e)}));
"""


def file_url(path):
    return "file://" + os.path.abspath(path)


def png_rgba(path):
    """The pixels of a PNG as 8-bit RGBA bytes (ImageMagick)."""
    out = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    if len(out) != W * H * 4:
        raise PageError(f"{path} is not a {W} x {H} picture")
    return out


def _children():
    kids = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        kids.setdefault(ppid, []).append(int(pid))
    return kids


def _cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b" ", b"\0").split(b"\0")
    except OSError:
        return []


def cpu_ticks(pid):
    """utime + stime of a process, in clock ticks (0 once it has gone)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


def status_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Browser:
    """One headless Chromium with its own profile folder, showing one tab."""

    def __init__(self, profile, size=(1280, 900), downloads=None, tablet=False, probe=None):
        self.profile = profile
        self.downloads = downloads
        os.makedirs(profile, exist_ok=True)
        o = webdriver.ChromeOptions()
        for arg in ("--headless=new", "--no-sandbox", f"--user-data-dir={profile}",
                    f"--window-size={size[0]},{size[1]}", "--no-first-run",
                    "--no-default-browser-check", "--disable-background-networking",
                    "--disable-component-update", "--disable-extensions",
                    "--enable-precise-memory-info", "--hide-scrollbars", "--mute-audio"):
            o.add_argument(arg)
        if downloads:
            os.makedirs(downloads, exist_ok=True)
            o.add_experimental_option("prefs", {
                "download.default_directory": downloads, "download.prompt_for_download": False,
                "download.directory_upgrade": True, "safebrowsing.enabled": False})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=o)
        self.driver.set_script_timeout(120)
        if downloads:
            self.cdp("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        if tablet:
            # An iPad-sized screen with touch: the page must see a touch device.
            self.cdp("Emulation.setDeviceMetricsOverride", width=size[0], height=size[1],
                     deviceScaleFactor=2, mobile=True)
            self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        self.cdp("Page.addScriptToEvaluateOnNewDocument", source=_ERRORS)
        if probe:
            self.cdp("Page.addScriptToEvaluateOnNewDocument", source=probe)
        self.numlock = True

    def cdp(self, cmd, **params):
        return self.driver.execute_cdp_cmd(cmd, params)

    def close(self):
        try:
            self.driver.quit()
        except Exception:  # the browser may have gone already
            pass

    # ---- the page
    def open(self, path, limit=60):
        self.driver.get(file_url(path))
        self.wait_ready(limit)

    def reload(self, limit=60):
        self.driver.refresh()
        self.wait_ready(limit)

    def wait_ready(self, limit=60):
        r = self.driver.execute_async_script(
            """const limit = arguments[0], done = arguments[arguments.length - 1];
            const t = setTimeout(() => done("timeout"), limit);
            (function wait() {
                if (!window.ktd || !window.ktd.ready) return setTimeout(wait, 10);
                window.ktd.ready.then(() => { clearTimeout(t); done("ok"); },
                                      e => { clearTimeout(t); done("failed: " + e); });
            })();""", limit * 1000)
        if r != "ok":
            raise PageError(f"the page did not draw its first frame ({r})")

    def errors(self):
        """The uncaught errors of the page shown now."""
        try:
            return self.js("return window.__page_errors || []")
        except Exception:  # no page, or one being replaced
            return []

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    # ---- input
    def _key_event(self, code, key, vk, text, location=0, modifiers=0):
        down = {"type": "keyDown" if text else "rawKeyDown", "code": code, "key": key,
                "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk,
                "location": location, "modifiers": modifiers}
        if location == 3:
            down["isKeypad"] = True
        if text:
            down["text"] = down["unmodifiedText"] = text
        self.cdp("Input.dispatchKeyEvent", **down)
        up = {k: v for k, v in down.items() if k not in ("text", "unmodifiedText")}
        up["type"] = "keyUp"
        self.cdp("Input.dispatchKeyEvent", **up)

    def key(self, name):
        """One press of a PC-98 key on the keyboard that the window's mapping names."""
        if name == "NUMLOCK":
            self._key_event("NumLock", "NumLock", 144, "")
            self.numlock = not self.numlock
            return
        code, key, vk, text = KEYS[name]
        location = 3 if code.startswith("Numpad") else 0
        if code.startswith("Numpad") and code[6:].isdigit() and not self.numlock:
            key, vk = NUMLOCK_OFF[int(code[6:])]
            text = ""
        self._key_event(code, key, vk, text, location)

    def type_keys(self, text):
        """Types ASCII text key by key, as on a keyboard."""
        for ch in text:
            if ch.isalpha():
                self._key_event(f"Key{ch.upper()}", ch, ord(ch.upper()), ch,
                                modifiers=8 if ch.isupper() else 0)
            elif ch.isdigit():
                self._key_event(f"Digit{ch}", ch, ord(ch), ch)
            elif ch == " ":
                self._key_event("Space", " ", 32, " ")
            else:
                raise PageError(f"no key for {ch!r}")

    def insert_text(self, text):
        """Text as an on-screen keyboard or a paste gives it: one insertion, no keys."""
        self.cdp("Input.insertText", text=text)

    def compose(self, stages, result):
        """An input method's composition: each stage shown under composition, then
        the result committed."""
        for s in stages:
            self.cdp("Input.imeSetComposition", text=s, selectionStart=len(s), selectionEnd=len(s))
        self.cdp("Input.insertText", text=result)

    def tap(self, code):
        """A finger's tap in the middle of the on-screen key with that data-code."""
        box = self.js("""const b = document.querySelector('#touch-keys .pc98key[data-code="' +
                             arguments[0] + '"]');
            if (!b) return null;
            b.scrollIntoView({block: "nearest", inline: "nearest"});
            const r = b.getBoundingClientRect(), s = getComputedStyle(b);
            return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height,
                    s.display !== "none" && s.visibility !== "hidden"];""", code)
        if not box:
            raise PageError(f"no on-screen key {code}")
        x, y, w, h, shown = box
        if not shown or w <= 0 or h <= 0:
            raise PageError(f"the on-screen key {code} is not shown")
        point = {"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 0}
        self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
        self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        return w, h

    def set_files(self, selector, paths):
        """Picks files in a file input as the file chooser would."""
        doc = self.cdp("DOM.getDocument", depth=0)
        node = self.cdp("DOM.querySelector", nodeId=doc["root"]["nodeId"], selector=selector)
        if not node.get("nodeId"):
            raise PageError(f"no {selector} on the page")
        self.cdp("DOM.setFileInputFiles", nodeId=node["nodeId"],
                 files=[os.path.abspath(p) for p in paths])

    # ---- output
    def want(self, rgba):
        self.js("const s = atob(arguments[0]), a = new Uint8Array(s.length);"
                "for (let i = 0; i < s.length; i++) a[i] = s.charCodeAt(i);"
                "window.__want = a;", base64.b64encode(rgba).decode())

    def wait_picture(self, rgba, limit=20):
        """Waits until the page waits for input showing exactly these pixels."""
        self.want(rgba)
        return self.driver.execute_async_script(_WAIT_PICTURE, limit * 1000)

    def settle(self, limit=20):
        """Waits until the page waits for input and no frame has come for 0.3 s."""
        until, last, since = time.monotonic() + limit, None, time.monotonic()
        while time.monotonic() < until:
            now = self.js("return window.ktd.waiting ? window.ktd.frames : null")
            if now is None or now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= 0.3:
                return
            time.sleep(0.05)
        raise PageError(f"the page did not settle within {limit} s")

    def screenshot(self, path):
        """The whole viewport as a PNG, in device pixels."""
        shot = self.cdp("Page.captureScreenshot", format="png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def canvas_png(self):
        url = self.js("const c = document.getElementById('screen');"
                      "return c ? c.toDataURL('image/png') : null;")
        return base64.b64decode(url.split(",", 1)[1]) if url else None

    def files(self):
        r = self.driver.execute_async_script(_FILES)
        if not r["ok"]:
            raise PageError(f"ktd.files() failed: {r['error']}")
        return {k: base64.b64decode(v) for k, v in r["files"].items()}

    def wait_for(self, script, limit=10, *args):
        """Polls a JS expression (a function body returning a value) until it is truthy."""
        until = time.monotonic() + limit
        while True:
            v = self.js(script, *args)
            if v or time.monotonic() > until:
                return v
            time.sleep(0.05)

    # ---- processes
    def processes(self):
        """(pid, type) of the browser's processes: 'browser', 'renderer', 'gpu-process', ..."""
        kids = _children()
        out, todo = [], list(kids.get(self.driver.service.process.pid, []))
        while todo:
            pid = todo.pop()
            args = _cmdline(pid)
            kind = "browser"
            for a in args:
                if a.startswith(b"--type="):
                    kind = a[7:].decode(errors="replace")
            if args:
                out.append((pid, kind))
            todo.extend(kids.get(pid, []))
        return out

    def renderers(self):
        return [pid for pid, kind in self.processes() if kind == "renderer"]

    def page_renderer(self):
        """The renderer process of this tab: the one that a short busy loop in the page
        keeps busy (the browser may run other renderers beside it)."""
        pids = self.renderers()
        t0 = {p: cpu_ticks(p) for p in pids}
        self.js("const t = performance.now(); while (performance.now() - t < 300) {}")
        busy = {p: cpu_ticks(p) - t0[p] for p in pids}
        pid = max(pids, key=busy.get, default=None)
        if pid is None or busy[pid] < 10:
            raise PageError(f"cannot tell the page's renderer process ({busy})")
        return pid

    def metrics(self):
        self.cdp("Performance.enable")
        return {m["name"]: m["value"] for m in self.cdp("Performance.getMetrics")["metrics"]}


def e2e_steps(source=os.path.join(ROOT, "data", "kotoden.txt")):
    """The whole-session sequence of scripts/e2e-steps as step tuples: ("shot", NAME),
    ("key", [KEY...]), ("type", TEXT), ("numlock",); and ("compose", [STAGE...], TEXT)
    where a test adds one."""
    lines = subprocess.run([os.path.join(ROOT, "scripts", "e2e-steps"), source], check=True,
                           stdout=subprocess.PIPE, text=True).stdout.splitlines()
    steps = []
    for line in lines:
        kind, _, rest = line.partition(" ")
        if kind in ("shot", "check"):
            steps.append(("shot", rest))
        elif kind == "key":
            steps.append(("key", rest.split()))
        elif kind == "type":
            steps.append(("type", rest))
        elif kind == "numlock":
            steps.append(("numlock",))
        else:
            raise PageError(f"unknown step {line!r} from scripts/e2e-steps")
    return steps


def give(b, step, touch=False):
    """Gives the page the input of one step: keys on the keyboard or, with TOUCH, as taps
    on the on-screen keys and text as an on-screen keyboard inserts it."""
    kind = step[0]
    if kind == "key":
        for k in step[1]:
            if touch:
                b.tap(TOUCH_CODES[k])
            else:
                b.key(k)
    elif kind == "type":
        if touch:
            b.insert_text(step[1])
        else:
            b.type_keys(step[1])
    elif kind == "compose":
        b.compose(step[1], step[2])
    elif kind == "numlock" and not touch:
        b.key("NUMLOCK")


def headless(ktd, folder, script, lines):
    """Runs the headless host in FOLDER with the script LINES, written to SCRIPT."""
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    r = subprocess.run([ktd, "--headless", "--mouse", "--script", script], cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise PageError(f"the headless run ended with status {r.returncode}: {r.stderr.strip()}")
