// The page's fallback inflater against node's zlib: every kind of deflate block, long
// matches, as gzip members and as raw streams, and damaged members refused.
//   node gunzip_test.js SRC/src/host/web/gunzip.js
'use strict';
const fs = require('fs');
const zlib = require('zlib');
const assert = require('assert');

const { ktdGunzip, ktdInflate } =
  new Function(fs.readFileSync(process.argv[2], 'utf8') + '\nreturn { ktdGunzip, ktdInflate };')();

// Text that repeats at every distance, and bytes that do not compress.
let text = '';
for (let i = 0; text.length < 300000; i++) text += 'トキノワタリ帖 ' + i + ' '.repeat(i % 300) + (i * 7919 % 1000);
const data = [
  Buffer.alloc(0),
  Buffer.from('a'),
  Buffer.from(text),
  Buffer.from(Array.from({ length: 70000 }, (_, i) => (i * 2654435761) >>> 24)),
  Buffer.alloc(100000, 0x5a),
];
const settings = [
  { name: 'stored', opts: { level: 0 } },
  { name: 'fixed', opts: { strategy: zlib.constants.Z_FIXED } },
  { name: 'dynamic', opts: { level: 9 } },
  { name: 'repeats only', opts: { strategy: zlib.constants.Z_RLE } },
];
let failures = 0;
for (const { name, opts } of settings) {
  for (const d of data) {
    const packed = zlib.gzipSync(d, opts);
    try {
      assert.ok(Buffer.from(ktdGunzip(packed)).equals(d));
      // The same as a raw stream, whose size the inflater does not know beforehand.
      assert.ok(Buffer.from(ktdInflate(zlib.deflateRawSync(d, opts))).equals(d));
    } catch (e) {
      failures++;
      console.error(`${name}, ${d.length} bytes: ${e.message}`);
    }
  }
}

// A member with a file name in its header.
const named = zlib.gzipSync(Buffer.from(text));
const header = Buffer.from(named.subarray(0, 10));
header[3] |= 8;
assert.ok(Buffer.from(ktdGunzip(Buffer.concat([header, Buffer.from('ktd-web.wasm\0'), named.subarray(10)])))
  .equals(Buffer.from(text)));

// Damaged members: cut short, a bad block type, a wrong length in the trailer.
const good = zlib.gzipSync(Buffer.from(text), { level: 9 });
const bad = [good.subarray(0, good.length >> 1), Buffer.from(good), Buffer.from(good), Buffer.from('not gzip at all, not at all')];
bad[1][10] |= 6;   // block type 3
bad[2].writeUInt32LE(text.length + 5, bad[2].length - 4);
for (const b of bad) {
  try {
    ktdGunzip(b);
    failures++;
    console.error(`a damaged member of ${b.length} bytes was taken`);
  } catch (e) { /* refused, as it should be */ }
}
if (failures) process.exit(1);
console.log('gunzip: all members unpacked, damaged ones refused');
