"""The web page, opened from file://, in each browser engine against the headless host:
every picture the page shows at a checkpoint must equal the headless host's picture for
the same input, pixel for pixel, and the files it stores must be the headless host's.

Run through scripts/web-test, which sets KTD_WEB_PAGE (the page), KTD_BUILD (the normal
build, whose ktd makes the reference pictures), KTD_WEB_ENGINES (chromium,firefox,webkit)
and KTD_WEB_FAILURES (where the pictures and files of a failure are kept).
"""

import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.dont_write_bytecode = True   # nothing written beside the scripts
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import web_browser as wb  # noqa: E402

PAGE = os.environ.get("KTD_WEB_PAGE", os.path.join(ROOT, "build-web", "tokinowatari.html"))
BUILD = os.environ.get("KTD_BUILD", os.path.join(ROOT, "build"))
FAILURES = os.environ.get("KTD_WEB_FAILURES",
                          os.path.join(os.path.dirname(os.path.abspath(PAGE)), "web-test-failure"))
STEP_LIMIT = 20          # seconds for the page to reach one checkpoint's picture
IDLE_SETTLE = 3
IDLE_SECONDS = 20
NAME_SJIS = "花子".encode("cp932")
# Renderer clock ticks allowed in IDLE_SECONDS at a waiting screen. Any script of the page
# (a timer, a frame loop, WebAssembly) makes hundreds; the engine's own housekeeping (its
# garbage collector, the compositor) a few: up to 16 in 20 s for Chromium with the
# minimal reference page of bench/web.py, which runs nothing after its one frame. The
# same bound serves Firefox's content process and WebKit's web process.
IDLE_TICKS = 20

def answers(steps):
    """The year-entry answers of the session (ten-key presses and RETURN), in order."""
    return [s for s in steps if s[0] == "key" and s[1][0].startswith("KP")]


def differing(a, b):
    return [n for n in sorted(set(a) | set(b)) if a.get(n) != b.get(n)]


def describe(bad, got, want):
    return ", ".join(f"{n} ({'missing' if n not in got else 'extra' if n not in want else 'different'})"
                     for n in bad)


def menu_steps(steps):
    """The session's steps up to its main menu."""
    return steps[:steps.index(("shot", "05-menu")) + 1]


def recording_steps(steps, prefix="p"):
    """A set in test mode recorded in a new record set pp, then the farewell (the program
    ends); and the steps of the next start, at the record-set menu and its chart."""
    ans = answers(steps)
    first = [("shot", "p01-record-set-name"), ("type", "pp"), ("key", ["RETURN"]),
             ("shot", "p02-player-name"), ("type", "Jiro"), ("key", ["RETURN"]),
             ("shot", "p03-menu"), ("key", ["DOWN"] * 5 + ["RETURN"]),
             ("shot", "p04-test-mode"), ("key", ["RETURN"]), ("shot", "p05-question"),
             # The first answer wrong once, so that the chart shows more than one colour.
             ("key", ["KP1", "RETURN"]), ("shot", "p06-wrong")]
    first += ans + [ans[0], ("shot", "p07-after-set"), ("key", ["ESC"]),
                    ("shot", "p08-chart"), ("key", ["ESC"]), ("shot", "p09-farewell"),
                    ("key", ["RETURN"])]
    again = [("shot", f"{prefix}10-record-sets"), ("key", ["RETURN"]),
             ("shot", f"{prefix}11-chart-again")]
    return first, again


def renamed(steps, name, prefix):
    """STEPS with the record set NAME in place of pp and the checkpoints renamed PREFIX-..."""
    return [("type", name) if st == ("type", "pp") else
            (st[0], f"{prefix}-{st[1]}") if st[0] == "shot" else st for st in steps]


def zip_of(path, members):
    with zipfile.ZipFile(path, "w") as z:
        for name, data in members:
            z.writestr(name, data)
    return path


class Session:
    """A sequence of steps (web_browser.e2e_steps) played on the headless host, which
    makes the reference pictures, and on the page."""

    def __init__(self, t, name):
        self.t, self.name = t, name
        self.folder = os.path.join(t.work, name)       # the headless host's data folder
        self.refs = os.path.join(t.work, name + "-ref")
        os.makedirs(self.folder)
        os.makedirs(self.refs)
        shutil.copy(os.path.join(BUILD, "kotoden.dat"), self.folder)
        self.part = 0

    def reference(self, steps):
        """Runs the headless host through STEPS in this session's folder (a part of the
        session: each part is one run of the program)."""
        lines = wb.session.headless_script(steps, self.refs).splitlines()
        self.part += 1
        wb.headless(os.path.join(BUILD, "ktd"), self.folder,
                    os.path.join(self.t.work, f"{self.name}-{self.part}.ktds"), lines)
        for s in steps:
            if s[0] == "shot" and not os.path.exists(os.path.join(self.refs, s[1] + ".png")):
                self.t.fail(f"the headless run did not reach '{s[1]}'")

    def play(self, b, steps, touch=False):
        """Plays STEPS on the page; a checkpoint that does not come fails the test."""
        for s in steps:
            if s[0] == "shot":
                self.t.expect(b, self.ref(s[1]), f"{self.name}-{s[1]}")
            else:
                wb.give(b, s, touch)

    def ref(self, shot):
        return os.path.join(self.refs, shot + ".png")

    def files(self):
        """The program's files in the headless folder (not the desktop host's lock file,
        which the page has no use for)."""
        out = {}
        for name in os.listdir(self.folder):
            if name.startswith("."):
                continue
            with open(os.path.join(self.folder, name), "rb") as f:
                out[name] = f.read()
        return out


class PageTests:
    """The page's tests in one engine (ENGINE, a key of web_browser.ENGINES)."""

    engine = None

    @classmethod
    def setUpClass(cls):
        cls.started = time.monotonic()
        cls.steps = wb.e2e_steps()
        cls.failures = os.path.join(FAILURES, cls.engine)
        shutil.rmtree(cls.failures, ignore_errors=True)

    @classmethod
    def tearDownClass(cls):
        print(f"\n{cls.engine}: its tests took {time.monotonic() - cls.started:.0f} s",
              file=sys.stderr, flush=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix=f"ktd-web-{self.engine}-")
        self.browsers = []
        self.addCleanup(shutil.rmtree, self.work, True)
        self.addCleanup(self.close_browsers)

    def close_browsers(self):
        for b in self.browsers:
            b.close()

    # ---- helpers
    def browser(self, name, **kw):
        b = wb.ENGINES[self.engine](os.path.join(self.work, name + "-profile"), **kw)
        self.browsers.append(b)
        return b

    def keep(self, name, data):
        os.makedirs(self.failures, exist_ok=True)
        with open(os.path.join(self.failures, name), "wb") as f:
            f.write(data)

    def fail(self, msg=None):
        errors = [e for b in self.browsers for e in b.errors()]
        if errors:
            msg = f"{msg}\n  the page's errors: " + "\n  ".join(errors)
        raise self.failureException(msg)

    def expect(self, b, png, label, limit=STEP_LIMIT):
        """The page must come to the picture PNG and wait for input there."""
        r = b.wait_picture(wb.png_rgba(png), limit)
        if r["ok"]:
            return
        got = b.canvas_png()
        if got:
            self.keep(label + ".page.png", got)
        with open(png, "rb") as f:
            self.keep(label + ".expected.png", f.read())
        try:
            b.screenshot(os.path.join(self.failures, label + ".viewport.png"))
        except Exception:  # the picture of the canvas is what counts
            pass
        if r.get("canvas") != [wb.W, wb.H]:
            self.fail(f"'{label}': the canvas is {r.get('canvas')}, not {wb.W} x {wb.H}")
        if r["diff"] < 0:
            self.fail(f"'{label}': the page never waited for input within {limit} s "
                      f"(ktd.waiting stayed false; {r['frames']} frames)")
        self.fail(f"'{label}': the picture differs from the headless one in {r['diff']} "
                  f"pixels after {limit} s (ktd.waiting {r['waiting']}); kept in {self.failures}")

    def expect_files(self, got, want, what):
        bad = differing(got, want)
        if bad:
            for n in bad:
                if n in got:
                    self.keep(f"{what}-{n}.page", got[n])
                if n in want:
                    self.keep(f"{what}-{n}.expected", want[n])
            self.fail(f"{what}: files differ: {describe(bad, got, want)}")

    def recorded(self, name, **kw):
        """A browser whose page recorded a test set in record set pp and ended; the
        headless session beside it."""
        first, again = recording_steps(self.steps)
        s = Session(self, name)
        s.reference(first)
        b = self.browser(name, **kw)
        b.open(PAGE)
        s.play(b, first)
        self.expect_files(b.files(), s.files(), f"{name}-recorded")
        return b, s

    def downloaded(self, b, wanted, limit, what, complete=lambda path: True):
        """The path of the one finished download in b's folder whose name WANTED accepts.
        Finished means no partial file beside it (Firefox .part, WebKit .download,
        Chromium .crdownload, which also reserves the final name with an empty file),
        not empty, the same size at two looks in a row, and COMPLETE(path)."""
        until, found, last = time.monotonic() + limit, [], None
        while time.monotonic() < until:
            names = os.listdir(b.downloads)
            found = [n for n in names if wanted(n)]
            partial = any(n.endswith((".part", ".download", ".crdownload")) for n in names)
            if len(found) == 1 and not partial:
                path = os.path.join(b.downloads, found[0])
                size = os.path.getsize(path)
                if size and size == last and complete(path):
                    return path
                last = size
            else:
                last = None
            time.sleep(0.1)
        self.fail(f"{what} gave {found or 'no file'} within {limit} s, not finished")

    def save_records(self, b):
        """Clicks 記録を保存; returns the path of the archive the browser saved and its
        files by name (one folder inside, checked)."""
        for n in os.listdir(b.downloads):
            os.remove(os.path.join(b.downloads, n))
        b.click("#save-records")
        path = self.downloaded(b, lambda n: n.endswith(".zip"), 15, "記録を保存", zipfile.is_zipfile)
        with zipfile.ZipFile(path) as z:
            if z.testzip() is not None:
                self.fail(f"{archives[0]}: a damaged member")
            names = z.namelist()
            members = [n for n in names if not n.endswith("/")]
            folders = {n.split("/", 1)[0] for n in names}
            if len(folders) != 1 or any(n.count("/") != 1 for n in members):
                self.fail(f"{archives[0]} does not unpack into one folder: {names}")
            return path, {n.split("/", 1)[1]: z.read(n) for n in members}

    def load_records(self, b, paths, limit=15):
        """Picks PATHS in 記録を読み込む; returns the message the page answers with, once
        the page has stored what it took (it may start again with it: then the message
        is waited for on the new page)."""
        b.js("window.__before_import = true;"
             "const e = document.getElementById('message'); if (e) e.textContent = '';")
        b.set_files("#load-records", paths)
        until = time.monotonic() + limit
        text = quiet = None
        while time.monotonic() < until:
            try:
                same, now = b.js("const e = document.getElementById('message');"
                                 "return [!!window.__before_import, e ? e.textContent.trim() : ''];")
            except Exception:   # the page is being replaced
                time.sleep(0.05)
                continue
            if not same:
                b.wait_ready()
                if now:
                    return now
            elif now:
                # The message in this page: done once it has stood a second with no reload.
                if now != text:
                    text, quiet = now, time.monotonic() + 1
                elif time.monotonic() > quiet:
                    b.files()   # after the last flush
                    return now
            time.sleep(0.05)
        self.fail(f"no message in #message within {limit} s of 記録を読み込む")

    def needs(self, what, reason):
        if what not in wb.ENGINES[self.engine].can:
            self.skipTest(reason)

    # ---- the tests
    def open_waiting(self, b):
        """Opens the page in the current tab without waiting for its first frame."""
        b._go(wb.file_url(PAGE), 60)
        b._after_load()

    def pick_and_answer(self, b, paths, yes=True, limit=20):
        """Picks PATHS in 記録を読み込む, which must ask first; answers and returns the
        question. A yes waits for the page started again with what was imported."""
        b.js("window.__before_import = true;")
        b.set_files("#load-records", paths)
        if not b.wait_for("return window.ktd.state === 'asking'", limit):
            self.fail("記録を読み込む did not ask before replacing stored files; it said "
                      + repr(b.js("return document.getElementById('message').textContent")))
        question = b.js("return document.getElementById('confirm-text').textContent")
        b.click("#confirm-yes" if yes else "#confirm-no")
        if yes:
            b.wait_for("try { return !window.__before_import && window.ktd.state === 'running'; }"
                       " catch (e) { return false; }", limit)
            b.wait_ready()
        return question

    def test_two_tabs(self):
        """The order that once lost a record set: a set recorded in aaa in one tab, then a
        second tab opened that records a set in bbb. The second tab waits, says so, and
        starts only once the first has saved and stopped, with the first tab's files;
        both record sets are stored afterwards."""
        self.needs("tabs", f"{self.engine}: its driver opens no second tab")
        first, _ = recording_steps(self.steps)
        chart = first.index(("shot", "p08-chart")) + 1
        steps_a = renamed(first[:chart], "aaa", "a")
        steps_b = [("shot", "b-record-sets"), ("key", ["DOWN", "RETURN"])] + renamed(first, "bbb", "b")
        s = Session(self, "tabs")
        s.reference(steps_a)    # its program is ended there, as the first tab's is taken over
        after_a = s.files()
        s.reference(steps_b)
        b = self.browser("tabs")
        b.open(PAGE)
        s.play(b, steps_a)

        b.new_tab()
        self.open_waiting(b)
        said = b.wait_for("return window.ktd && window.ktd.state === 'busy' && "
                          "document.getElementById('busy').innerText", 20)
        self.assertTrue(said, "the second tab does not say that another tab uses the records")
        self.assertIn("別のタブで使用中です", said)
        self.assertIn("その他のタブを閉じてここで続ける", said)
        self.assertEqual(b.js("return window.ktd.frames"), 0, "the second tab ran the program")
        b.click("#take-over")
        b.wait_ready()
        self.expect_files(b.files(), after_a, "the second tab's start")
        b.switch_tab(0)
        self.assertEqual(b.js("return window.ktd.state"), "taken-over")
        self.assertTrue(b.js("return !document.getElementById('cover').hidden"),
                        "the first tab's picture does not say it was taken over")
        b.switch_tab(1)
        s.play(b, steps_b)
        b.reload()      # what the browser's storage holds
        self.expect_files(b.files(), s.files(), "both record sets")

    def test_older_import_asks_and_undoes(self):
        """記録を読み込む with an archive older than the stored records: it names the
        record set, its player and the times asked, says the archive is older, and
        元に戻す puts the newer files back byte for byte."""
        b, _ = self.recorded("older", downloads=os.path.join(self.work, "downloads"))
        path, saved = self.save_records(b)
        # The newer state: one more question asked in arpp.rec than the archive has.
        lines = saved["arpp.rec"].split(b"\r\n")
        asked, streak = lines[0].split(b" ")
        lines[0] = b"%d %s" % (int(asked) + 1, streak)
        newer = zip_of(os.path.join(self.work, "newer.zip"),
                       [("tokinowatari/arpp.rec", b"\r\n".join(lines))])
        self.pick_and_answer(b, [newer])
        before = b.files()
        self.assertNotEqual(before["arpp.rec"], saved["arpp.rec"])

        with self.subTest("declined"):
            self.pick_and_answer(b, [path], yes=False)
            self.expect_files(b.files(), before, "after a declined import")
        question = self.pick_and_answer(b, [path])
        for part in ["recpp.rec", "Jiro", "古い"]:
            self.assertIn(part, question)
        self.expect_files({n: v for n, v in b.files().items() if n in saved}, saved, "imported")
        self.assertTrue(b.js("return !document.getElementById('undo').hidden"), "no 元に戻す")
        b.js("window.__before_import = true;")
        b.click("#undo")
        b.wait_for("try { return !window.__before_import && window.ktd.state === 'running'; }"
                   " catch (e) { return false; }", 20)
        b.wait_ready()
        self.expect_files(b.files(), before, "after 元に戻す")

    def test_refusals(self):
        """What 記録を読み込む refuses, each with its reason, changing nothing; a huge
        archive leaves the program's memory as it was."""
        b = self.browser("refusals")
        b.open(PAGE)
        before = b.files()
        memory = b.js("return HEAP8.length")
        good = zip_of(os.path.join(self.work, "good.zip"), [("t/ktd.sys", b"1\r\n" * 8)])
        with open(good, "rb") as f:
            damaged = bytearray(f.read())
        damaged[damaged.index(b"1\r\n")] ^= 0x02    # its checksum fails
        files = {
            "records.zip": b"not an archive at all",
            "damaged.zip": bytes(damaged),
            "ktd.sys": b"0\r\n" * (4 << 20),     # 8 MiB and more
            "photo.jpg": b"\xff\xd8\xff",
        }
        paths = {}
        for name, data in files.items():
            paths[name] = os.path.join(self.work, name)
            with open(paths[name], "wb") as f:
                f.write(data)
        paths["many.zip"] = zip_of(os.path.join(self.work, "many.zip"),
                                   [(f"t/ar{i}.rec", b"") for i in range(1001)])
        paths["huge.zip"] = zip_of(os.path.join(self.work, "huge.zip"),
                                   [(f"n{i}.txt", b"") for i in range(100000)])
        cases = [("records.zip", "zip ファイルではありません"), ("damaged.zip", "壊れています"),
                 ("ktd.sys", "大きすぎる"), ("photo.jpg", "使う名前ではない"),
                 ("many.zip", "1,001 個の項目"), ("huge.zip", "100,000 個の項目")]
        for name, reason in cases:
            with self.subTest(name):
                text = self.load_records(b, [paths[name]], limit=30)
                self.assertIn(reason, text)
                self.assertLess(len(text), 300, "a long refusal")
                self.expect_files(b.files(), before, f"after {name}")
        self.assertEqual(b.js("return HEAP8.length"), memory, "the refused imports grew the memory")

    def test_session_pictures(self):
        """The whole session keyed on the keyboard (NumLock switched off half-way): its
        pictures and the files it leaves; the PC-98 keys are kept from the browser."""
        s = Session(self, "pictures")
        s.reference(self.steps)
        b = self.browser("pictures")
        b.open(PAGE)
        # Whether the page keeps each key from the browser (listened for after the page's
        # own listeners, on the way back up).
        b.js("window.__keys = []; addEventListener('keydown', e => "
             "window.__keys.push([e.code, e.defaultPrevented, e.target.id || e.target.tagName]));")
        s.play(b, self.steps)
        self.expect_files(b.files(), s.files(), "after the session")
        pc98 = {key.code for key in wb.pc98_keys().values()}
        seen = [k for k in b.js("return window.__keys")
                if k[0] in pc98 and not k[0].startswith(("Key", "Digit"))]
        self.assertTrue(seen, "no key event of a PC-98 key reached the page's window")
        through = sorted({k[0] for k in seen if not k[1]})
        self.assertFalse(through, f"keys the program reads are left to the browser: {through}")

    def test_first_start_folder(self):
        """A first start, read as soon as its first frame shows: the folder and the
        browser's storage hold the bundled question data byte for byte."""
        with open(os.path.join(BUILD, "kotoden.dat"), "rb") as f:
            bundled = f.read()
        b = self.browser("first-folder")
        b.open(PAGE)
        self.assertEqual(b.files().get("kotoden.dat"), bundled, "the folder's kotoden.dat")
        stored = b.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.ktd.stored().then(s => done(s['kotoden.dat'] ? Array.from(s['kotoden.dat']) : null),"
            " e => done(String(e)));")
        self.assertEqual(bytes(stored or []), bundled, "the stored kotoden.dat")

    def test_records_kept_across_reload(self):
        """A recorded test set and the farewell, then a reload: the stored files byte for
        byte, the record-set menu and the chart."""
        b, s = self.recorded("reload")
        stored = b.files()
        _, again = recording_steps(self.steps)
        s.reference(again)
        b.reload()
        self.expect_files(b.files(), stored, "after the reload")
        s.play(b, again)

    # Earlier pages kept the folder in a database of their own, '/data': records {name:
    # (bytes, timestamp in ms)} are put there as they would have written them.
    EARLIER = """const files = arguments[0], done = arguments[arguments.length - 1];
        const r = indexedDB.open('/data', 21);
        r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA');
        r.onerror = () => done('could not open /data: ' + r.error);
        r.onsuccess = () => {
            const d = r.result, t = d.transaction('FILE_DATA', 'readwrite');
            for (const [name, [text, ms]] of Object.entries(files)) {
                const contents = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
                t.objectStore('FILE_DATA').put({ contents, timestamp: new Date(ms), mode: 33206 }, '/data/' + name);
            }
            t.onerror = () => done('could not write /data: ' + t.error);
            t.oncomplete = () => { d.close(); done('ok'); };
        };"""
    # This page's store made as one that has taken nothing over yet (a new one, or one whose
    # start ended halfway), holding only the files given.
    UNTAKEN = """const files = arguments[0], done = arguments[arguments.length - 1];
        const r = indexedDB.open('tokinowatari');
        r.onerror = () => done('could not open the store: ' + r.error);
        r.onsuccess = () => {
            const d = r.result, t = d.transaction(['files', 'undo'], 'readwrite');
            t.objectStore('files').clear();
            t.objectStore('undo').clear();
            for (const [name, [text, ms]] of Object.entries(files))
                t.objectStore('files').put({ data: Uint8Array.from(atob(text), (c) => c.charCodeAt(0)), mtime: ms }, name);
            t.onerror = () => done('could not write the store: ' + t.error);
            t.oncomplete = () => { d.close(); done('ok'); };
        };"""

    def put_files(self, b, script, files):
        r = b.js_async(script, {n: [base64.b64encode(v).decode("ascii"), ms] for n, (v, ms) in files.items()})
        self.assertEqual(r, "ok")

    def test_records_taken_from_earlier_pages(self):
        """A page whose store has not taken over the earlier pages' files ('/data') takes
        them, byte for byte, and starts with them. The page that recorded the set (its
        program ended, so its unload stores nothing) is given the set in '/data' and
        loses its own store's files."""
        b, s = self.recorded("earlier")
        stored = s.files()
        now = int(time.time() * 1000)
        self.put_files(b, self.EARLIER, {n: (v, now) for n, v in stored.items()})
        self.put_files(b, self.UNTAKEN, {})
        _, again = recording_steps(self.steps)
        s.reference(again)
        b.reload()
        self.expect_files(b.files(), stored, "taken-over")
        s.play(b, again)

    def test_earlier_records_taken_once(self):
        """A take-over that ended halfway is done again at the next start, taking only the
        files the store lacks (what it holds is the newer record, whatever its time), and
        once done it is not done again."""
        b = self.browser("earlier-once")
        b.open(PAGE)
        hour = 3600 * 1000
        now = int(time.time() * 1000)
        self.put_files(b, self.EARLIER, {"a.bin": (b"earlier a", now), "b.bin": (b"earlier b", now)})
        self.put_files(b, self.UNTAKEN, {"a.bin": (b"kept a", now - hour)})
        b.reload()
        got = b.files()
        self.assertEqual((got.get("a.bin"), got.get("b.bin")), (b"kept a", b"earlier b"))
        self.put_files(b, self.EARLIER, {"c.bin": (b"earlier c", now)})
        b.reload()
        got = b.files()
        self.assertEqual((got.get("a.bin"), got.get("b.bin"), got.get("c.bin")),
                         (b"kept a", b"earlier b", None))

    def test_records_kept_across_restart(self):
        """The same, with the browser ended and started again on the same profile."""
        self.needs("restart", f"{self.engine}: its driver cannot start a browser again on "
                              "the same profile (the automation mode's storage is in memory)")
        b, s = self.recorded("restart")
        stored = b.files()
        _, again = recording_steps(self.steps, "r")
        s.reference(again)
        b.restart()
        b.open(PAGE)
        self.expect_files(b.files(), stored, "after the restart")
        s.play(b, again)

    def test_moving_records(self):
        """記録を保存, then 記録を読み込む in a new profile: byte-identical files, also
        from a deflated copy; a damaged score file is refused, naming it, with nothing
        lost."""
        b, s = self.recorded("moving", downloads=os.path.join(self.work, "downloads"))
        s.reference(recording_steps(self.steps)[1])   # the pictures of the next start
        stored = b.files()
        path, saved = self.save_records(b)
        lower = {n.lower() for n in saved}
        missing = [n for n in ["ktd.sys", "recpp.rec", "arpp.rec", "brpp.rec", "crpp.rec"]
                   if n not in lower]
        self.assertFalse(missing, f"the archive lacks {missing} (has {sorted(saved)})")
        self.expect_files(saved, stored, "the archive")

        c = self.browser("moving-fresh")
        c.open(PAGE)
        before = c.files()
        answer = self.load_records(c, [path])
        after = c.files()
        wrong = [n for n in saved if after.get(n) != saved[n]]
        if wrong:
            self.expect_files({n: after[n] for n in wrong if n in after},
                              {n: saved[n] for n in wrong}, f"imported ({answer!r})")
        lost = [n for n in before if n not in after]
        self.assertFalse(lost, f"記録を読み込む lost {lost}")

        with self.subTest("a damaged score file"):
            # Damaged the way a hand edit damages one: a streak that is no number.
            lines = saved["arpp.rec"].split(b"\r\n")
            lines[16] = b"1 x"
            damaged = os.path.join(self.work, "damaged")
            os.makedirs(damaged)
            with open(os.path.join(damaged, "arpp.rec"), "wb") as f:
                f.write(b"\r\n".join(lines))
            text = self.load_records(c, [os.path.join(damaged, "arpp.rec")])
            self.assertIn("arpp.rec", text.lower(), "the refusal does not name the file")
            self.expect_files(c.files(), after, f"after the damaged arpp.rec ({text!r})")
            # The imported record set is the one the program now finds.
            c.reload()
            self.expect(c, s.ref("p10-record-sets"), "moving-record-sets")

        with self.subTest("a deflated copy"):
            rezipped = os.path.join(self.work, "rezipped.zip")
            with zipfile.ZipFile(path) as z, zipfile.ZipFile(rezipped, "w", zipfile.ZIP_DEFLATED) as out:
                for n in z.namelist():
                    out.writestr(n, z.read(n))
            d = self.browser("moving-deflated")
            d.open(PAGE)
            answer = self.load_records(d, [rezipped])
            got = d.files()
            self.expect_files({n: got.get(n) for n in saved}, saved, f"deflated ({answer!r})")

    def test_archive_holds_settings(self):
        """記録を保存 while the program runs: the archive holds ktd.sys as the program
        writes it at its end."""
        s = Session(self, "settings")
        steps = menu_steps(self.steps)
        s.reference(steps)   # the headless run ends there, writing its ktd.sys
        b = self.browser("settings", downloads=os.path.join(self.work, "downloads"))
        b.open(PAGE)
        s.play(b, steps)
        _, saved = self.save_records(b)
        self.expect_files(saved, s.files(), "the archive of a running program")

    def test_idle(self):
        """20 s at the main menu: no frame, no measurable CPU in the page's renderer."""
        s = Session(self, "idle")
        steps = menu_steps(self.steps)
        s.reference(steps)
        b = self.browser("idle")
        b.open(PAGE)
        s.play(b, steps)
        pid = b.page_renderer()
        time.sleep(IDLE_SETTLE)     # the busy loop's own after-effects (its GC) pass
        metrics = "metrics" in b.can
        frames0, t0 = b.js("return window.ktd.frames"), wb.cpu_ticks(pid)
        m0 = b.metrics() if metrics else None
        time.sleep(IDLE_SECONDS)    # a real-time measurement of the browser
        frames1, t1 = b.js("return window.ktd.frames"), wb.cpu_ticks(pid)
        m1 = b.metrics() if metrics else None
        figures = f"renderer {t1 - t0} clock ticks, {frames1 - frames0} frames in {IDLE_SECONDS} s"
        script = 0
        if metrics:
            script = 1000 * (m1["ScriptDuration"] - m0["ScriptDuration"])
            figures += (f", main-thread tasks {1000 * (m1['TaskDuration'] - m0['TaskDuration']):.1f}"
                        f" ms, scripts {script:.1f} ms")
        print(f"\n  {self.engine} idle: {figures}", file=sys.stderr, flush=True)
        self.assertFalse(frames1 != frames0 or script > 1 or t1 - t0 > IDLE_TICKS,
                         "the page does not sit still at the main menu: " + figures)

    def test_typing_after_a_click(self):
        """A click on the picture or on a button of the page while a line is read: the
        keys typed next still reach the prompt."""
        first, _ = recording_steps(self.steps)
        steps = first[:first.index(("shot", "p03-menu")) + 1]
        s = Session(self, "click")
        s.reference(steps)
        steps.insert(steps.index(("type", "pp")), ("click", "#screen"))
        at = steps.index(("type", "Jiro"))
        steps[at:at] = [("click", "#touch-toggle"), ("click", "#touch-toggle")]
        b = self.browser("click")
        b.open(PAGE)
        hint = "return document.getElementById('text-input').placeholder"
        # The field's hint says what each prompt asks.
        player = steps.index(("shot", "p02-player-name")) + 1
        s.play(b, steps[:steps.index(("type", "pp"))])
        self.assertEqual(b.js(hint), "記録の名前（英数字３文字まで）")
        s.play(b, steps[steps.index(("type", "pp")):player])
        self.assertEqual(b.js(hint), "名前")
        s.play(b, steps[player:])

    def test_start_again(self):
        """After the program ended, もう一度始める starts it again in the same page: the
        second session sees the first one's records, as a new start does."""
        b, s = self.recorded("again")
        _, again = recording_steps(self.steps)
        s.reference(again)
        self.assertTrue(b.js("return !document.getElementById('again').hidden"),
                        "no もう一度始める after the program ended")
        b.click("#again")
        s.play(b, again)

    def tool_report(self, folders):
        """ktd-data report over FOLDERS (or information files), as text."""
        r = subprocess.run([os.path.join(BUILD, "ktd-data"), "report", "--out", "-"] + folders,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        return r.stdout.decode("utf-8")

    def shown_report(self, b, limit=15):
        """The report the page shows, once it shows one."""
        until = time.monotonic() + limit
        while time.monotonic() < until:
            html = b.js("const r = document.getElementById('report'), f = document.getElementById('report-frame');"
                        "return r && !r.hidden && f.srcdoc ? f.srcdoc : null;")
            if html:
                return html
            time.sleep(0.1)
        message = b.js("return document.getElementById('message').textContent")
        self.fail(f"no report within {limit} s (message: {message!r})")

    def test_progress_report(self):
        """成績 shows the report of the record set in use: the data tool's page, byte for
        byte, over the same files."""
        b, _ = self.recorded("report")
        folder = os.path.join(self.work, "report-files")
        os.makedirs(folder)
        for name, data in b.files().items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        b.click("#report-open")
        got = self.shown_report(b)
        want = self.tool_report([os.path.join(folder, "recpp.rec")])
        if got != want:
            self.keep("report.page.html", got.encode())
            self.keep("report.expected.html", want.encode())
            self.fail(f"the page's report differs from ktd-data report; kept in {self.failures}")

    def test_class_report(self):
        """先生用 over three students' archives: the report of ktd-data over the same
        folders; what is no archive of records is named, not counted."""
        first, _ = recording_steps(self.steps)
        s = Session(self, "class")
        s.reference(first)
        files = s.files()
        info = files["recpp.rec"].split(b"\r\n")
        archives, folders = [], []
        # Three students: the set as recorded, the same under another set and player, and
        # a deflated one, as a platform may zip a folder again.
        for name, set_name, player, how in [("a.zip", "pp", b"Jiro", zipfile.ZIP_STORED),
                                            ("b.zip", "qq", b"Taro", zipfile.ZIP_STORED),
                                            ("c.zip", "rr", NAME_SJIS, zipfile.ZIP_DEFLATED)]:
            own = dict(files)
            for kind in ("rec", "ar", "br", "cr"):
                own[f"{kind}{set_name}.rec"] = own.pop(f"{kind}pp.rec")
            own[f"rec{set_name}.rec"] = b"\r\n".join([player] + info[1:4] + [f"{k}r{set_name}.rec".encode()
                                                                              for k in "abc"] + info[7:])
            folder = os.path.join(self.work, "class-" + name[0])
            os.makedirs(folder)
            path = os.path.join(self.work, name)
            with zipfile.ZipFile(path, "w", how) as z:
                for n, data in own.items():
                    z.writestr("tokinowatari/" + n, data)
                    with open(os.path.join(folder, n), "wb") as f:
                        f.write(data)
            archives.append(path)
            folders.append(folder)
        stray = os.path.join(self.work, "notes.zip")
        with open(stray, "wb") as f:
            f.write(b"PK\x03\x04 not really")
        b = self.browser("class")
        b.open(PAGE)
        b.click("#teacher-open")
        b.set_files("#class-files", [archives[2], stray, archives[0], archives[1]])
        got = self.shown_report(b)
        want = self.tool_report(folders)
        if got != want:
            self.keep("class-report.page.html", got.encode())
            self.keep("class-report.expected.html", want.encode())
            self.fail(f"the page's class report differs from ktd-data report; kept in {self.failures}")
        self.assertIn("notes.zip", b.js("return document.getElementById('report-note').textContent"))

    def test_class_page_made_in_the_page(self):
        """先生用 → 問題ファイルから配布用ページを作る: a sheet is checked and the page made
        from this page's own bytes is the one ktd-data page makes; a faulty sheet makes none."""
        tool = os.path.join(BUILD, "ktd-data")
        sheet = os.path.join(self.work, "myclass.csv")
        subprocess.run([tool, "decode", "--csv", os.path.join(BUILD, "kotoden.dat"), sheet], check=True)
        want = os.path.join(self.work, "want.html")
        title = "3年B組 世界史"
        subprocess.run([tool, "page", sheet, "--title", title, "--template", PAGE, "--out", want], check=True)
        with open(sheet, encoding="utf-8") as f:
            text = f.read()
        bad = os.path.join(self.work, "broken.csv")
        with open(bad, "w", encoding="utf-8") as f:
            f.write(text.replace(",770,", ",77x,", 1))
        b = self.browser("class-page", downloads=os.path.join(self.work, "downloads"))
        b.open(PAGE)
        b.click("#teacher-open")
        b.js("document.getElementById('class-title').value = arguments[0];", title)
        note = "return document.getElementById('teacher-note').textContent"

        b.set_files("#class-page-questions", [bad])
        until = time.monotonic() + 10
        while "broken.csv" not in b.js(note) and time.monotonic() < until:
            time.sleep(0.1)
        self.assertIn("broken.csv", b.js(note))
        self.assertFalse(os.listdir(b.downloads), "a page was made from a faulty sheet")

        b.set_files("#class-page-questions", [sheet])
        # From disk the page cannot read itself: it asks for its file.
        until = time.monotonic() + 10
        while b.js("return document.getElementById('own-page-pick').hidden") and time.monotonic() < until:
            if os.listdir(b.downloads):
                break
            time.sleep(0.1)
        if not os.listdir(b.downloads):
            b.set_files("#own-page", [PAGE])
        path = self.downloaded(b, lambda n: n == "class.html", 20, f"the class page ({b.js(note)!r})")
        with open(path, "rb") as f:
            got = f.read()
        with open(want, "rb") as f:
            if got != f.read():
                self.keep("class.page.html", got)
                self.fail(f"the page's class page differs from ktd-data page; kept in {self.failures}")

    def test_phone_layout(self):
        """A phone upright and in landscape, with the on-screen keys: every key and the
        status line are in the view, nothing covers them, and upright the picture takes
        the whole width."""
        for size in [(390, 844), (844, 390)]:
            with self.subTest(size=size):
                b = self.browser(f"phone-{size[0]}", size=size, tablet=True)
                b.open(PAGE)
                if b.js("return document.getElementById('touch-keys').hidden"):
                    b.click("#touch-toggle")
                r = b.js("""const box = (e) => { const r = e.getBoundingClientRect();
                        return [r.left, r.top, r.right, r.bottom]; };
                    const $ = (id) => document.getElementById(id);
                    return {view: [innerWidth, innerHeight], status: box($('status')),
                        keys: box($('touch-keys')), stage: box($('stage')), picture: box($('screen')),
                        each: [...document.querySelectorAll('#touch-keys .pc98key')].map(
                            (k) => [k.textContent].concat(box(k)))};""")
                vw, vh = r["view"]
                out = [k[0] for k in r["each"] if k[1] < 0 or k[2] < 0 or k[3] > vw + 0.5 or k[4] > vh + 0.5
                       or k[4] - k[2] < 24]
                self.assertFalse(out, f"keys out of the view or too small at {size}: {out}")
                overlap = lambda a, c: a[0] < c[2] and c[0] < a[2] and a[1] < c[3] and c[1] < a[3]
                self.assertFalse(overlap(r["status"], r["keys"]), f"the keys cover the status line: {r}")
                self.assertLessEqual(r["status"][3], vh, f"the status line is out of the view: {r}")
                if size[0] < size[1]:
                    self.assertGreater(r["picture"][2] - r["picture"][0], 0.97 * vw,
                                       f"the picture does not take the width: {r}")

    def test_class_page(self):
        """ktd-data page with a teacher's sheet: the page starts with the teacher's
        questions, under the teacher's title."""
        tool = os.path.join(BUILD, "ktd-data")
        run = lambda *args: subprocess.run([tool, *args], check=True, stdout=subprocess.DEVNULL)
        bundled = os.path.join(BUILD, "kotoden.dat")
        sheet = os.path.join(self.work, "kotoden.csv")
        run("decode", "--csv", bundled, sheet)
        with open(sheet, encoding="utf-8-sig", newline="") as f:
            rows = f.read().split("\r\n")
        # The teacher's own order: the second half of the questions first.
        questions = rows[5:305]
        rows[5:305] = questions[150:] + questions[:150]
        teacher = os.path.join(self.work, "class.csv")
        with open(teacher, "w", encoding="utf-8", newline="") as f:
            f.write("\n".join(rows))
        title = "3年B組 <世界史> & \"年号\""
        page = os.path.join(self.work, "class.html")
        run("page", teacher, "--title", title, "--template", PAGE, "--out", page)

        data = os.path.join(self.work, "class.dat")
        run("encode", teacher, data)
        steps = wb.e2e_steps(data)
        steps = steps[:steps.index(("shot", "06-first-question")) + 1]
        s = Session(self, "class")
        shutil.copy(data, os.path.join(s.folder, "kotoden.dat"))
        s.reference(steps)
        # The bundled questions would show another first question.
        other = Session(self, "bundled")
        other.reference(steps)
        with open(s.ref("06-first-question"), "rb") as a, open(other.ref("06-first-question"), "rb") as b:
            same = a.read() == b.read()
        self.assertFalse(same, "the teacher's first question is the bundled one")

        b = self.browser("class")
        b.open(page)
        self.assertEqual(b.js("return document.title"), title)
        s.play(b, steps)

    def test_touch(self):
        """One question set played by the on-screen keys on a tablet-sized screen."""
        ans = answers(self.steps)
        steps = [("shot", "t01-record-set-name"), ("type", "tb"), ("key", ["RETURN"]),
                 ("shot", "t02-player-name"), ("type", "Hanako"), ("key", ["RETURN"]),
                 ("shot", "t04-menu"), ("key", ["RETURN"]), ("shot", "t05-question")]
        for i, a in enumerate(ans):
            steps += [a, ("shot", f"t{6 + i:02d}-answered-{i + 1}")]
        steps += [("key", ["ESC"]), ("shot", "t16-menu"), ("key", ["ESC"]),
                  ("shot", "t17-farewell"), ("key", ["RETURN"])]
        s = Session(self, "touch")
        s.reference(steps)
        b = self.browser("touch", size=(820, 1180), tablet=True)
        b.open(PAGE)
        shown = b.js("const k = document.getElementById('touch-keys');"
                     "return !!k && k.getClientRects().length > 0 && getComputedStyle(k).visibility !== 'hidden';")
        if "touch-screen" in b.can:
            self.assertTrue(shown, "the on-screen keys are not shown on a touch screen")
        else:
            # No touch screen that the page can detect: the keys are asked for, as on a
            # device that does not tell.
            self.assertFalse(shown, "on-screen keys shown without a touch screen")
            b.click("#touch-toggle")
        s.play(b, steps, touch=True)
        self.expect_files(b.files(), s.files(), "after the touch session")
        sizes = b.js("return [...document.querySelectorAll('#touch-keys .pc98key')].map(k => "
                     "{const r = k.getBoundingClientRect(); return Math.min(r.width, r.height);})")
        self.assertGreaterEqual(min(sizes), 40, "an on-screen key smaller than a finger")

    def test_input_method(self):
        """The player's name composed by an input method, shown as the headless host shows
        it and stored in the record set."""
        self.needs("ime", f"{self.engine}: its driver has no input-method composition")
        steps = [("shot", "i01-record-set-name"), ("type", "tb"), ("key", ["RETURN"]),
                 ("shot", "i02-player-name"),
                 ("compose", ["は", "はな", "はなこ", "花子"], "花子"), ("shot", "i03-name-composed"),
                 ("key", ["RETURN"]), ("shot", "i04-menu")]
        s = Session(self, "ime")
        s.reference(steps)
        b = self.browser("ime")
        b.open(PAGE)
        s.play(b, steps)
        files = b.files()
        rec = next((v for n, v in files.items() if n.lower() == "rectb.rec"), None)
        self.assertIsNotNone(rec, "no record set rectb.rec was stored")
        self.assertTrue(rec.startswith(NAME_SJIS + b"\r\n"),
                        f"rectb.rec starts with {rec[:12]!r}, not the composed name 花子")
        # The program still runs: its settings file is written only as it ends.
        want = {n: v for n, v in s.files().items() if n != "ktd.sys"}
        self.expect_files(files, want, "after the composed name")


class Chromium(PageTests, unittest.TestCase):
    engine = "chromium"


class Firefox(PageTests, unittest.TestCase):
    engine = "firefox"


class WebKit(PageTests, unittest.TestCase):
    engine = "webkit"


ENGINE_TESTS = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}


def load_tests(loader, tests, pattern):
    """Only the engines named in KTD_WEB_ENGINES (all three by default)."""
    names = os.environ.get("KTD_WEB_ENGINES", "chromium,firefox,webkit").split(",")
    suite = unittest.TestSuite()
    for name in names:
        suite.addTests(loader.loadTestsFromTestCase(ENGINE_TESTS[name.strip()]))
    return suite
