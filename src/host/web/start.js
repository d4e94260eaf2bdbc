// Runs first, before the rest of the page is even parsed: starts unpacking and compiling
// the program's WebAssembly, so that both go on while the browser parses, styles and lays
// out the page and runs its scripts. page.js takes the promise (ktdCompiled).
//
// The WebAssembly (its glyphs and data inside) sits gzip-compressed, as base64, in the
// element just before this script: the JavaScript parser never sees it, and the HTML
// parser goes through as few bytes as can be. The browser unpacks it in a stream as it
// compiles it; a browser without DecompressionStream or streaming compilation gets it
// unpacked by the page itself (gunzip.js).
'use strict';
// An element's base64 text, taken out of the page (nothing reads it twice).
function ktdTakeText(id) {
  const el = document.getElementById(id), text = el.textContent;
  el.remove();
  return text;
}
function ktdBytesOf(base64) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(base64);
  const text = atob(base64), bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}
const ktdCompiled = (() => {
  const packed = ktdBytesOf(ktdTakeText('program-wasm'));
  const unpacked = () => WebAssembly.compile(ktdGunzip(packed));
  if (typeof DecompressionStream !== 'function' || typeof WebAssembly.compileStreaming !== 'function' ||
      typeof Response !== 'function') return unpacked();
  try {
    return WebAssembly.compileStreaming(new Response(new Response(packed).body.pipeThrough(new DecompressionStream('gzip')),
      { headers: { 'Content-Type': 'application/wasm' } })).catch(unpacked);
  } catch (e) { return unpacked(); }
})();

// The stored records' lock and database are asked for at once too: the browser answers
// while the page is still parsed. What the answers mean is page.js's business (claim, load).
const KTD_RECORDS = { lock: 'tokinowatari-records', db: 'tokinowatari', files: 'files', undo: 'undo' };
// Settles with { lock, release } (lock null: another tab holds it), or undefined where
// there are no Web Locks or asking failed.
const ktdFirstLock = new Promise((resolve) => {
  const locks = navigator.locks;
  if (!locks || !locks.request) { resolve(undefined); return; }
  try {
    locks.request(KTD_RECORDS.lock, { ifAvailable: true }, (lock) => {
      if (!lock) { resolve({ lock: null }); return null; }
      return new Promise((release) => resolve({ lock, release }));
    }).catch(() => resolve(undefined));
  } catch (e) { resolve(undefined); }
});
// Settles with { db, created } or { error }; null without IndexedDB.
const ktdDbOpened = new Promise((resolve) => {
  let r;
  try {
    if (!window.indexedDB) { resolve(null); return; }
    r = indexedDB.open(KTD_RECORDS.db, 1);
  } catch (e) { resolve({ error: e }); return; }
  let created = false;
  r.onupgradeneeded = () => {
    created = true;
    r.result.createObjectStore(KTD_RECORDS.files);
    r.result.createObjectStore(KTD_RECORDS.undo);
  };
  r.onsuccess = () => resolve({ db: r.result, created });
  r.onerror = () => resolve({ error: r.error });
  r.onblocked = () => resolve({ error: new Error('the storage is held by another version of the page') });
});
