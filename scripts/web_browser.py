"""Drives the web page in three browser engines, each opened on its own profile folder:

  chromium  Debian's headless Chromium through chromium-driver and selenium; input goes in
            through the DevTools protocol as trusted browser input (key, text, IME and
            touch events)
  firefox   Debian's firefox-esr, headless, over WebDriver BiDi: puppeteer-core in a small
            node process (scripts/firefox-bridge) that this module talks to in JSON lines
  webkit    WebKitGTK's MiniBrowser in automation mode under a private Xvfb, through
            WebKitWebDriver and selenium

Every driver gives the same methods (class Page), so a test runs unchanged in each; what a
driver cannot deliver raises Unsupported with the reason. The page's test hooks
(window.ktd: ready, frames, waiting, files(), flushed) are the only things read from
inside the page besides the canvas. Shared by scripts/web-test, bench/web.py and
scripts/web-screenshots.
"""

import atexit
import base64
import glob
import json
import os
import queue
import subprocess
import sys
import threading
import time
import weakref

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.remote.remote_connection import RemoteConnection

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ktdtest import procs  # noqa: E402
from ktdtest.procs import cpu_ticks, status_kb  # noqa: E402,F401  (used by bench/web.py)
from ktdtest.xvfb import Xvfb  # noqa: E402
from ktdtest import keys, session  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
W, H = 640, 400
# Every call of a WebDriver ends within this time, even when the browser hangs; longer than
# the scripts' own limit (set_script_timeout), so that those report first.
RemoteConnection.set_timeout(240)
CHROMEDRIVER = "/usr/bin/chromedriver"


class PageError(Exception):
    pass


def build_dir():
    """The normal build, whose ktd makes the headless pictures."""
    return os.environ.get("KTD_BUILD", os.path.join(ROOT, "build"))


def pc98_keys():
    """{PC-98 key name: its desktop key} of every key a headless script names."""
    return keys.table(os.path.join(build_dir(), "ktd"))


def touch_code(name):
    """The on-screen key of a PC-98 key name (its data-code)."""
    if not name.startswith("KP") and name not in (
            "ESC", "BS", "RETURN", "SPACE", "DEL", "UP", "DOWN", "LEFT", "RIGHT", "HOMECLR", "HELP"):
        raise KeyError(f"no on-screen key {name}")
    return pc98_keys()[name].code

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


FIREFOX = "/usr/bin/firefox-esr"
WEBKITDRIVER = "/usr/bin/WebKitWebDriver"
# libwebkit2gtk-4.1-0 puts it in the machine's multiarch folder.
MINIBROWSER = next(iter(sorted(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser"))),
                   "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
BRIDGE = os.path.join(ROOT, "scripts", "firefox-bridge")


class Unsupported(Exception):
    """What this engine's driver cannot do; the text says why."""


def file_url(path):
    return "file://" + os.path.abspath(path)


def png_rgba(path):
    """The pixels of a PNG as 8-bit RGBA bytes (ImageMagick)."""
    out = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    if len(out) != W * H * 4:
        raise PageError(f"{path} is not a {W} x {H} picture")
    return out


# The browsers not closed yet: closed at the latest as Python ends (an interrupted test run
# leaves no browser, driver or X server behind).
_OPEN = weakref.WeakSet()


@atexit.register
def _close_all():
    for b in list(_OPEN):
        try:
            b.close()
        except Exception:  # going anyway
            pass


class Page:
    """One browser with its own profile folder, showing the page in one tab or more.
    CAN names what this engine's driver can do beyond the common ground: "restart" (the
    same profile in a new browser), "ime" (an input method's composition), "touch-screen"
    (a touch screen the page detects), "metrics" (the main thread's task and script time)."""

    engine = "?"
    can = frozenset()

    def __init__(self, profile, size=(1280, 900), downloads=None, tablet=False):
        self.profile = profile
        self.size = size
        self.downloads = downloads
        self.tablet = tablet
        self.numlock = True
        _OPEN.add(self)
        os.makedirs(profile, exist_ok=True)
        if downloads:
            os.makedirs(downloads, exist_ok=True)

    def close(self):
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- what each driver provides
    def js(self, script, *args):
        """Runs a function body (it may `return`) with ARGS as arguments[]."""
        raise NotImplementedError

    def js_async(self, script, *args, limit=120):
        """Runs a function body that calls arguments[arguments.length - 1] with its result."""
        raise NotImplementedError

    def restart(self):
        """Ends the browser and starts a new one on the same profile, with one tab and
        no page open in it."""
        raise Unsupported(f"{self.engine}: no new browser on the same profile")

    # ---- tabs: all of one browser, so their pages share its storage
    def new_tab(self):
        """Opens a new tab, with no page yet, and makes it the current one: what follows
        (open, js, keys) goes to its page. Returns its number; the first tab is 0."""
        raise Unsupported(f"{self.engine}: no second tab")

    def switch_tab(self, index):
        """Makes tab INDEX the current one."""
        raise Unsupported(f"{self.engine}: no second tab")

    def close_tab(self, index):
        """Closes tab INDEX as a user would (its page gets its unload events); the first
        tab left open becomes the current one."""
        raise Unsupported(f"{self.engine}: no second tab")

    def compose(self, stages, result):
        raise Unsupported(f"{self.engine}: its driver has no input-method composition")

    # ---- the page
    def open(self, path, limit=60):
        self._go(file_url(path), limit)
        self._after_load()
        self.wait_ready(limit)

    def reload(self, limit=60):
        self._reload(limit)
        self._after_load()
        self.wait_ready(limit)

    def _after_load(self):
        pass

    def wait_ready(self, limit=60):
        r = self.js_async(
            """const limit = arguments[0], done = arguments[arguments.length - 1];
            const t = setTimeout(() => done("timeout"), limit);
            (function wait() {
                if (!window.ktd || !window.ktd.ready) return setTimeout(wait, 10);
                window.ktd.ready.then(() => { clearTimeout(t); done("ok"); },
                                      e => { clearTimeout(t); done("failed: " + e); });
            })();""", limit * 1000, limit=limit + 10)
        if r != "ok":
            raise PageError(f"the page did not draw its first frame ({r})")

    def errors(self):
        """The uncaught errors of the page shown now."""
        try:
            return self.js("return window.__page_errors || []")
        except Exception:  # no page, or one being replaced
            return []

    # ---- input
    def _desktop_key(self, name):
        """The desktop key of a PC-98 key name, as the NumLock state makes it."""
        k = pc98_keys()[name]
        return k if self.numlock else keys.numlock_off(k)

    def key(self, name):
        """One press of a PC-98 key on the keyboard that the window's mapping names."""
        if name == "NUMLOCK":
            # WebDriver has no NumLock key: the press itself is left out, and the
            # ten-key pad sends its NumLock-off keys from here on.
            self.numlock = not self.numlock
            return
        self._press(self._desktop_key(name).webdriver)

    def type_keys(self, text):
        """Types ASCII text key by key, as on a keyboard."""
        for ch in text:
            if not (ch.isascii() and (ch.isalnum() or ch == " ")):
                raise PageError(f"no key for {ch!r}")
            self._press(ch, shift=ch.isupper())

    def insert_text(self, text):
        """Text as an on-screen keyboard gives it: each character typed as itself."""
        for ch in text:
            self._press(ch)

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
        self._tap_at(x, y)
        return w, h

    def click(self, selector):
        """A click of the mouse in the middle of an element."""
        box = self.js("const e = document.querySelector(arguments[0]); if (!e) return null;"
                      "e.scrollIntoView({block: 'nearest'}); const r = e.getBoundingClientRect();"
                      "return [r.left + r.width / 2, r.top + r.height / 2];", selector)
        if not box:
            raise PageError(f"no {selector} on the page")
        self._click_at(*box)

    # ---- output
    def want(self, rgba):
        self.js("const s = atob(arguments[0]), a = new Uint8Array(s.length);"
                "for (let i = 0; i < s.length; i++) a[i] = s.charCodeAt(i);"
                "window.__want = a;", base64.b64encode(rgba).decode())

    def wait_picture(self, rgba, limit=20):
        """Waits until the page waits for input showing exactly these pixels."""
        self.want(rgba)
        return self.js_async(_WAIT_PICTURE, limit * 1000, limit=limit + 30)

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

    def canvas_png(self):
        url = self.js("const c = document.getElementById('screen');"
                      "return c ? c.toDataURL('image/png') : null;")
        return base64.b64decode(url.split(",", 1)[1]) if url else None

    def files(self):
        r = self.js_async(_FILES)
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
    def root_pid(self):
        """The process below which every process of this browser runs."""
        raise NotImplementedError

    def renderers(self):
        """The processes that may run the page's scripts."""
        raise NotImplementedError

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


class Chromium(Page):
    """Debian's headless Chromium."""

    engine = "chromium"
    can = frozenset({"restart", "ime", "touch-screen", "metrics", "tabs"})

    def __init__(self, profile, size=(1280, 900), downloads=None, tablet=False, probe=None):
        super().__init__(profile, size, downloads, tablet)
        self.probe = probe
        self._start()

    def _start(self):
        o = webdriver.ChromeOptions()
        for arg in ("--headless=new", "--no-sandbox", f"--user-data-dir={self.profile}",
                    f"--window-size={self.size[0]},{self.size[1]}", "--no-first-run",
                    "--no-default-browser-check", "--disable-background-networking",
                    "--disable-component-update", "--disable-extensions",
                    "--enable-precise-memory-info", "--hide-scrollbars", "--mute-audio"):
            o.add_argument(arg)
        if self.downloads:
            o.add_experimental_option("prefs", {
                "download.default_directory": self.downloads, "download.prompt_for_download": False,
                "download.directory_upgrade": True, "safebrowsing.enabled": False})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=o)
        self.driver.set_script_timeout(180)
        self.tabs = [self.driver.current_window_handle]
        self._prepare_tab()

    def _prepare_tab(self):
        if self.downloads:
            self.cdp("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads)
        if self.tablet:
            # An iPad-sized screen with touch: the page must see a touch device.
            self.cdp("Emulation.setDeviceMetricsOverride", width=self.size[0], height=self.size[1],
                     deviceScaleFactor=2, mobile=True)
            self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        self.cdp("Page.addScriptToEvaluateOnNewDocument", source=_ERRORS)
        if self.probe:
            self.cdp("Page.addScriptToEvaluateOnNewDocument", source=self.probe)

    def cdp(self, cmd, **params):
        return self.driver.execute_cdp_cmd(cmd, params)

    def close(self):
        try:
            self.driver.quit()
        except Exception:  # the browser may have gone already
            pass

    def restart(self):
        """Ends the browser and starts a new one on the same profile."""
        self.close()
        self.numlock = True
        self._start()

    # ---- tabs
    def new_tab(self):
        """Opens a new tab and makes it the current one; returns its number."""
        self.driver.switch_to.new_window("tab")
        self._prepare_tab()
        self.tabs.append(self.driver.current_window_handle)
        return len(self.tabs) - 1

    def switch_tab(self, index):
        self.driver.switch_to.window(self.tabs[index])

    def close_tab(self, index):
        """Closes the tab (its page gets its unload events); the first tab left open
        becomes the current one."""
        self.switch_tab(index)
        self.driver.close()
        self.tabs[index] = None
        self.switch_tab(next(i for i, h in enumerate(self.tabs) if h))

    # ---- the page
    def _go(self, url, limit):
        self.driver.get(url)

    def _reload(self, limit):
        self.driver.refresh()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def js_async(self, script, *args, limit=120):
        return self.driver.execute_async_script(script, *args)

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
        if name == "NUMLOCK":
            self._key_event("NumLock", "NumLock", 144, "")
            self.numlock = not self.numlock
            return
        k = self._desktop_key(name)
        self._key_event(k.code, k.key, k.vk, k.text, 3 if k.code.startswith("Numpad") else 0)

    def type_keys(self, text):
        for ch in text:
            if ch.isascii() and ch.isalpha():
                self._key_event(f"Key{ch.upper()}", ch, ord(ch.upper()), ch,
                                modifiers=8 if ch.isupper() else 0)
            elif ch.isascii() and ch.isdigit():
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

    def _tap_at(self, x, y):
        point = {"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 0}
        self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
        self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def _click_at(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.cdp("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def set_files(self, selector, paths):
        """Picks files in a file input as the file chooser would."""
        doc = self.cdp("DOM.getDocument", depth=0)
        node = self.cdp("DOM.querySelector", nodeId=doc["root"]["nodeId"], selector=selector)
        if not node.get("nodeId"):
            raise PageError(f"no {selector} on the page")
        self.cdp("DOM.setFileInputFiles", nodeId=node["nodeId"],
                 files=[os.path.abspath(p) for p in paths])

    # ---- output
    def screenshot(self, path):
        """The whole viewport as a PNG, in device pixels."""
        shot = self.cdp("Page.captureScreenshot", format="png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    # ---- processes
    def root_pid(self):
        return self.driver.service.process.pid

    def processes(self):
        """(pid, type) of the browser's processes: 'browser', 'renderer', 'gpu-process', ..."""
        out = []
        for pid in procs.descendants(self.root_pid()):
            args = procs.cmdline(pid)
            kind = "browser"
            for a in args:
                if a.startswith(b"--type="):
                    kind = a[7:].decode(errors="replace")
            if args:
                out.append((pid, kind))
        return out

    def renderers(self):
        return [pid for pid, kind in self.processes() if kind == "renderer"]

    def metrics(self):
        self.cdp("Performance.enable")
        return {m["name"]: m["value"] for m in self.cdp("Performance.getMetrics")["metrics"]}


# The class that bench/web.py and scripts/web-screenshots measure and picture with.
Browser = Chromium


def _expression(script, args, is_async):
    """A function body with its arguments as one JavaScript expression."""
    fn = f"(function () {{\n{script}\n}})"
    a = json.dumps(list(args))
    if is_async:
        return f"new Promise((done) => {fn}.apply(null, {a}.concat([done])))"
    return f"{fn}.apply(null, {a})"


class Firefox(Page):
    """Debian's firefox-esr, headless, driven over WebDriver BiDi by puppeteer-core."""

    engine = "firefox"
    can = frozenset({"restart", "touch-screen", "tabs"})

    def __init__(self, profile, size=(1280, 900), downloads=None, tablet=False):
        super().__init__(profile, size, downloads, tablet)
        if not os.path.isdir(os.path.join(BRIDGE, "node_modules", "puppeteer-core")):
            raise PageError(f"puppeteer-core is not installed: run npm ci in {BRIDGE}")
        self.answers = queue.Queue()
        self.next_id = 0
        env = dict(os.environ, PUPPETEER_SKIP_DOWNLOAD="1")
        self.log = open(profile.rstrip("/") + ".bridge.log", "wb")
        self.proc = subprocess.Popen(["node", os.path.join(BRIDGE, "bridge.mjs")], cwd=BRIDGE,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.log, env=env, start_new_session=True)
        threading.Thread(target=self._read, daemon=True).start()
        prefs = {
            # Nothing of its own from the network: no updates, no studies, no first-run pages.
            "app.update.enabled": False, "browser.shell.checkDefaultBrowser": False,
            "datareporting.policy.dataSubmissionEnabled": False, "toolkit.telemetry.enabled": False,
            "browser.safebrowsing.downloads.enabled": False,
            "media.autoplay.default": 0,
        }
        if tablet:
            # A touch screen the page can detect: touch events and touch points.
            prefs.update({"dom.w3c_touch_events.enabled": 1, "dom.maxtouchpoints.testing.value": 5})
        if downloads:
            prefs.update({"browser.download.dir": downloads, "browser.download.folderList": 2,
                          "browser.download.useDownloadDir": True,
                          "browser.download.always_ask_before_handling_new_types": False,
                          "browser.helperApps.neverAsk.saveToDisk": "application/zip",
                          "browser.download.alwaysOpenPanel": False})
        try:
            self.pid = self._ask("launch", limit=90, options={
                "executable": FIREFOX, "profile": profile, "prefs": prefs, "width": size[0],
                "height": size[1], "touch": tablet, "preload": [_ERRORS]})
        except Exception:
            self.close()
            raise

    def _read(self):
        for line in self.proc.stdout:
            try:
                self.answers.put(json.loads(line))
            except ValueError:
                pass
        self.answers.put(None)

    def _ask(self, op, limit=60, **request):
        self.next_id += 1
        request.update(id=self.next_id, op=op)
        try:
            self.proc.stdin.write((json.dumps(request) + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, ValueError):
            raise PageError("the Firefox bridge has ended")
        until = time.monotonic() + limit
        while True:
            try:
                r = self.answers.get(timeout=max(0.01, until - time.monotonic()))
            except queue.Empty:
                raise PageError(f"the Firefox bridge gave no answer to {op} within {limit} s")
            if r is None:
                raise PageError(f"the Firefox bridge ended during {op}")
            if r.get("id") == self.next_id:
                break
        if not r["ok"]:
            raise PageError(f"{op}: {r['error']}")
        return r["value"]

    def close(self):
        if self.proc is None:
            return
        try:
            self._ask("close", limit=30)
        except Exception:  # the browser may have gone already
            pass
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        procs.stop(self.proc, limit=10)
        self.proc = None
        self.log.close()

    def restart(self):
        self.pid = self._ask("restart", limit=90)
        self.numlock = True

    def new_tab(self):
        return self._ask("newTab")

    def switch_tab(self, index):
        self._ask("tab", index=index)

    def close_tab(self, index):
        self._ask("closeTab", index=index)

    def _go(self, url, limit):
        self._ask("goto", limit=limit + 10, url=url, timeout=limit * 1000)

    def _reload(self, limit):
        self._ask("reload", limit=limit + 10, timeout=limit * 1000)

    def js(self, script, *args):
        return self._ask("eval", expression=_expression(script, args, False))

    def js_async(self, script, *args, limit=120):
        return self._ask("eval", limit=limit, expression=_expression(script, args, True))

    def _press(self, value, shift=False):
        self._ask("key", value=value, shift=shift)

    def _tap_at(self, x, y):
        self._ask("tap", x=x, y=y)

    def _click_at(self, x, y):
        self._ask("click", x=x, y=y)

    def set_files(self, selector, paths):
        self._ask("setFiles", selector=selector, paths=[os.path.abspath(p) for p in paths])

    def screenshot(self, path):
        self._ask("screenshot", path=os.path.abspath(path))

    def root_pid(self):
        return self.pid

    def renderers(self):
        return [p for p in procs.descendants(self.pid) if b"-contentproc" in procs.cmdline(p)]


class WebKit(Page):
    """WebKitGTK's MiniBrowser under a private Xvfb, through WebKitWebDriver. Its automation
    mode keeps the website data in memory, for the one browser only; its driver sends
    taps as mouse events."""

    engine = "webkit"
    # No "tabs": a second tab opened through this driver stops answering WebDriver calls
    # until they time out, so the two-tab test runs in the other engines.
    can = frozenset()

    def __init__(self, profile, size=(1280, 900), downloads=None, tablet=False):
        super().__init__(profile, size, downloads, tablet)
        from selenium.webdriver.webkitgtk.options import Options
        self.x = Xvfb(profile, size=(size[0] + 200, size[1] + 200))
        # Every folder MiniBrowser or GTK would use, inside this browser's profile folder.
        home = os.path.join(profile, "home")
        env = self.x.env(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                         XDG_DATA_HOME=os.path.join(home, "data"),
                         XDG_CACHE_HOME=os.path.join(home, "cache"),
                         XDG_RUNTIME_DIR=os.path.join(home, "run"),
                         GTK_A11Y="none", NO_AT_BRIDGE="1")
        for d in ("config", "data", "cache", "run"):
            os.makedirs(os.path.join(home, d), mode=0o700, exist_ok=True)
        if downloads:
            os.makedirs(os.path.join(home, "config"), exist_ok=True)
            with open(os.path.join(home, "config", "user-dirs.dirs"), "w") as f:
                f.write(f'XDG_DOWNLOAD_DIR="{downloads}"\n')
        o = Options()
        o.binary_location = MINIBROWSER
        o.add_argument("--automation")
        saved = os.environ.copy()
        os.environ.clear()
        os.environ.update(env)   # the driver and the browser it starts take this environment
        try:
            self.driver = webdriver.WebKitGTK(executable_path=WEBKITDRIVER, options=o)
        except Exception:
            self.x.close()
            raise
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.driver.set_script_timeout(180)
        self.driver.set_window_rect(0, 0, size[0], size[1])

    def close(self):
        if self.driver is None:
            return
        try:
            self.driver.quit()
        except Exception:  # the browser may have gone already
            pass
        self.driver = None
        self.x.close()

    def restart(self):
        raise Unsupported("webkit: MiniBrowser's automation mode keeps website data in memory "
                          "only, so a new browser never sees the old one's profile")

    def _go(self, url, limit):
        self.driver.get(url)

    def _reload(self, limit):
        self.driver.refresh()

    def _after_load(self):
        # No script runs before the page's own here: errors are kept from now on.
        self.js(_ERRORS)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def js_async(self, script, *args, limit=120):
        return self.driver.execute_async_script(script, *args)

    def _actions(self):
        from selenium.webdriver.common.action_chains import ActionChains
        return ActionChains(self.driver)

    def _press(self, value, shift=False):
        a = self._actions()
        if shift:
            a.key_down("\ue008")
        a.key_down(value).key_up(value)
        if shift:
            a.key_up("\ue008")
        a.perform()

    def _click_at(self, x, y):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        a = ActionBuilder(self.driver)
        a.pointer_action.move_to_location(int(x), int(y)).click()
        a.perform()

    _tap_at = _click_at

    def set_files(self, selector, paths):
        el = self.driver.find_element("css selector", selector)
        el.send_keys("\n".join(os.path.abspath(p) for p in paths))

    def screenshot(self, path):
        self.driver.save_screenshot(path)

    def root_pid(self):
        return self.driver.service.process.pid

    def renderers(self):
        return [p for p in procs.descendants(self.root_pid())
                if any(a.endswith(b"WebKitWebProcess") for a in procs.cmdline(p)[:1])]


ENGINES = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}


def e2e_steps(data=None):
    """The whole-session sequence of ktdtest.session on the data file DATA (default the
    build's kotoden.dat) as step tuples: ("shot", NAME), ("key", [KEY...]), ("type", TEXT),
    ("numlock",); and ("compose", [STAGE...], TEXT) or ("click", SELECTOR), a click on an
    element of the page, where a test adds one."""
    return [("shot", s[1]) if s[0] == "check" else s for s in session.e2e_steps(build_dir(), data)]


def give(b, step, touch=False):
    """Gives the page the input of one step: keys on the keyboard or, with TOUCH, as taps
    on the on-screen keys and text as an on-screen keyboard inserts it."""
    kind = step[0]
    if kind == "key":
        for k in step[1]:
            if touch:
                b.tap(touch_code(k))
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
    elif kind == "click":
        b.click(step[1])


def headless(ktd, folder, script, lines):
    """Runs the headless host in FOLDER with the script LINES, written to SCRIPT."""
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    r = subprocess.run([ktd, "--headless", "--mouse", "--script", script], cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise PageError(f"the headless run ended with status {r.returncode}: {r.stderr.strip()}")
