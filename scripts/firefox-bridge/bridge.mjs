// Drives Debian's firefox-esr over WebDriver BiDi (puppeteer-core) for the Python driver
// in scripts/web_browser.py. One JSON request a line on stdin, {id, op, ...}; one answer a
// line on stdout, {id, ok, value} or {id, ok: false, error}. Requests are served in turn.
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

let browser = null;
let options = null;
let pages = [];
let current = 0;

const page = () => {
  if (!pages[current]) throw new Error('no page open');
  return pages[current];
};

async function prepare(p) {
  for (const source of options.preload || []) await p.evaluateOnNewDocument(source);
  await p.setViewport({ width: options.width, height: options.height,
                        hasTouch: !!options.touch, isMobile: !!options.touch });
  return p;
}

async function launch() {
  browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: options.executable,
    headless: true,
    userDataDir: options.profile,
    extraPrefsFirefox: options.prefs || {},
    args: [`--width=${options.width}`, `--height=${options.height}`],
    defaultViewport: null,
    protocolTimeout: options.protocolTimeout || 180000,
    handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false,
  });
  const open = await browser.pages();
  pages = [await prepare(open[0] || await browser.newPage())];
  current = 0;
}

async function closeBrowser() {
  if (!browser) return;
  const b = browser;
  browser = null;
  pages = [];
  await b.close();
}

const ops = {
  async launch(r) { options = r.options; await launch(); return browser.process().pid; },
  async restart() { await closeBrowser(); await launch(); return browser.process().pid; },
  async close() { await closeBrowser(); return null; },
  async pid() { return browser ? browser.process().pid : null; },
  async goto(r) { await page().goto(r.url, { waitUntil: 'load', timeout: r.timeout }); return null; },
  async reload(r) { await page().reload({ waitUntil: 'load', timeout: r.timeout }); return null; },
  async eval(r) {
    const v = await page().evaluate(r.expression);
    return v === undefined ? null : v;
  },
  async key(r) {
    const k = page().keyboard;
    if (r.shift) await k.down('\uE008');
    await k.down(r.value);
    await k.up(r.value);
    if (r.shift) await k.up('\uE008');
    return null;
  },
  async tap(r) { await page().touchscreen.tap(r.x, r.y); return null; },
  async click(r) { await page().mouse.click(r.x, r.y); return null; },
  async setFiles(r) {
    const el = await page().$(r.selector);
    if (!el) throw new Error(`no ${r.selector} on the page`);
    await el.uploadFile(...r.paths);
    await el.dispose();
    return null;
  },
  async newTab() {
    pages.push(await prepare(await browser.newPage()));
    current = pages.length - 1;
    return current;
  },
  async tab(r) {
    if (!pages[r.index]) throw new Error(`no tab ${r.index}`);
    current = r.index;
    await pages[current].bringToFront();
    return current;
  },
  async closeTab(r) {
    const p = pages[r.index];
    if (!p) throw new Error(`no tab ${r.index}`);
    await p.close({ runBeforeUnload: !!r.beforeUnload });
    pages[r.index] = null;
    if (current === r.index) current = pages.findIndex((x) => x);
    return null;
  },
  async screenshot(r) { await page().screenshot({ path: r.path }); return null; },
};

const out = (msg) => process.stdout.write(JSON.stringify(msg) + '\n');
const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on('line', (line) => {
  queue = queue.then(async () => {
    let r;
    try {
      r = JSON.parse(line);
      const op = ops[r.op];
      if (!op) throw new Error(`unknown request ${r.op}`);
      out({ id: r.id, ok: true, value: await op(r) });
    } catch (e) {
      out({ id: r ? r.id : null, ok: false, error: String(e && e.message || e) });
    }
  });
});
// The Python side closing its end of the pipe ends the browser too.
lines.on('close', () => { queue.then(closeBrowser).finally(() => process.exit(0)); });
