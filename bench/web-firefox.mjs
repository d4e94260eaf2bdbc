// Loads each page in Debian's headless firefox-esr, driven over WebDriver BiDi by puppeteer-core
// as the page's Firefox tests drive it, each load with a new profile; prints one JSON line per
// load: {page, first_ms, parsed_ms, wasm_start_ms, wasm_end_ms, wasm}.
//   node web-firefox.mjs PUPPETEER_CORE_DIR PROBE_FILE RUNS PAGE...
import { createRequire } from 'module';
import fs from 'fs';
import os from 'os';
import path from 'path';

const [modules, probeFile, runs, ...pages] = process.argv.slice(2);
const puppeteer = createRequire(path.join(path.resolve(modules), 'x.js'))('puppeteer-core');
const probe = fs.readFileSync(probeFile, 'utf8');

for (let i = 0; i < +runs; i++) {
  for (const page of pages) {   // interleaved, so that load changes hit all pages alike
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ktd-firefox-bench-'));
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true, userDataDir: profile,
      args: ['--width=1280', '--height=900'], defaultViewport: null,
      extraPrefsFirefox: { 'app.update.enabled': false, 'datareporting.policy.dataSubmissionEnabled': false,
        'toolkit.telemetry.enabled': false },
    });
    try {
      const tab = (await browser.pages())[0] || await browser.newPage();
      await tab.evaluateOnNewDocument(probe);
      await tab.goto('file://' + path.resolve(page));
      await tab.waitForFunction(() => window.__probe && window.__probe.firstPut !== null,
        { timeout: 60000, polling: 10 });
      const r = await tab.evaluate(() => {
        const p = window.__probe, n = performance.getEntriesByType('navigation')[0];
        return { first_ms: p.firstPut, parsed_ms: n ? n.domInteractive : null, wasm_start_ms: p.wasmStart,
          wasm_end_ms: p.wasmEnd, wasm: Math.max(0, ...p.memories.map((m) => m.buffer.byteLength)) };
      });
      console.log(JSON.stringify({ page, ...r }));
    } finally {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
}
