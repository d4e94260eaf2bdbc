// Runs first, at the top of the page's head: asks for the stored records' lock and
// database, which the browser answers while it parses the rest of the page (a new
// profile takes it tens of milliseconds to make the database), and, from the inline
// script after the WebAssembly's element, starts unpacking and compiling the program.
// page.js takes the promises (ktdFirstLock, ktdDbOpened, ktdEarlierDb, ktdCompiled).
//
// The WebAssembly (its glyphs and data inside) sits gzip-compressed, as base64, in an
// element of its own: the JavaScript parser never sees it, and the HTML parser goes
// through as few bytes as can be. The browser unpacks it in a stream as it compiles it;
// a browser without DecompressionStream or streaming compilation gets it unpacked by the
// page itself (gunzip.js).
'use strict';
// The records' lock and store; what their answers mean is page.js's business (claim, load).
// `taken` is the key, in the undo store, that says the earlier pages' files were taken over.
const KTD_RECORDS = { lock: 'tokinowatari-records', db: 'tokinowatari', files: 'files', undo: 'undo',
  earlier: '/data', taken: 'earlier-taken' };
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
// Earlier pages mirrored the whole folder into a database of their own: it is opened at
// once too (and never made where there is none), so that a store that has not taken its
// files over yet need not wait for a second answer (page.js).
// Settles with { db }, null where there is none, or { error }.
const ktdEarlierDb = new Promise((resolve) => {
  let r;
  try {
    if (!window.indexedDB) { resolve(null); return; }
    r = indexedDB.open(KTD_RECORDS.earlier);
  } catch (e) { resolve({ error: e }); return; }
  r.onupgradeneeded = () => r.transaction.abort();   // there was none
  r.onsuccess = () => resolve({ db: r.result });
  r.onerror = () => resolve(r.error && r.error.name === 'AbortError' ? null : { error: r.error });
});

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
// Starts compiling the WebAssembly of element `id`; resolves with the module.
function ktdCompile(id) {
  const packed = ktdBytesOf(ktdTakeText(id));
  const unpacked = () => WebAssembly.compile(ktdGunzip(packed));
  if (typeof DecompressionStream !== 'function' || typeof WebAssembly.compileStreaming !== 'function' ||
      typeof Response !== 'function') return unpacked();
  try {
    return WebAssembly.compileStreaming(new Response(new Response(packed).body.pipeThrough(new DecompressionStream('gzip')),
      { headers: { 'Content-Type': 'application/wasm' } })).catch(unpacked);
  } catch (e) { return unpacked(); }
}
