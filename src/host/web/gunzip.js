// Unpacks one gzip member (RFC 1951/1952) for browsers without DecompressionStream: the
// page's WebAssembly is stored compressed, and the program's own inflater is inside it.
// Canonical Huffman codes decoded a bit at a time: small rather than fast, as it only
// runs where the browser cannot do it. Throws on data that is not a whole member.
function ktdGunzip(src) {
  if (src.length < 18 || src[0] !== 0x1f || src[1] !== 0x8b || src[2] !== 8) throw new Error('not gzip');
  const flags = src[3];
  let pos = 10;
  if (flags & 4) pos += 2 + (src[10] | (src[11] << 8));
  if (flags & 8) while (src[pos++]);
  if (flags & 16) while (src[pos++]);
  if (flags & 2) pos += 2;
  const end = src.length - 8;
  const size = (src[end + 4] | (src[end + 5] << 8) | (src[end + 6] << 16) | (src[end + 7] << 24)) >>> 0;
  return ktdInflate(src, pos, end, size);
}

// Raw deflate in src[pos, end), of `size` bytes, or of any size when it is -1 (the
// class page's question data).
function ktdInflate(src, pos = 0, end = src.length, size = -1) {
  let out = new Uint8Array(size >= 0 ? size : 4 * src.length + 1024);
  let o = 0, buf = 0, nbuf = 0;
  const room = (n) => {
    if (o + n <= out.length) return;
    if (size >= 0) throw new Error('gzip data too long');
    const grown = new Uint8Array(Math.max(2 * out.length, o + n));
    grown.set(out);
    out = grown;
  };
  const bits = (n) => {
    while (nbuf < n) {
      if (pos >= end) throw new Error('gzip data ends early');
      buf |= src[pos++] << nbuf;
      nbuf += 8;
    }
    const v = buf & ((1 << n) - 1);
    buf >>>= n;
    nbuf -= n;
    return v;
  };
  // A code: the number of codes of each length and the symbols in code order.
  const code = (lengths) => {
    const count = new Uint16Array(16), offs = new Uint16Array(16), sym = new Uint16Array(lengths.length);
    for (const l of lengths) count[l]++;
    count[0] = 0;
    for (let i = 1; i < 16; i++) offs[i] = offs[i - 1] + count[i - 1];
    lengths.forEach((l, s) => { if (l) sym[offs[l]++] = s; });
    return { count, sym };
  };
  const decode = (h) => {
    let c = 0, first = 0, index = 0;
    for (let len = 1; len < 16; len++) {
      c |= bits(1);
      const n = h.count[len];
      if (c - n < first) return h.sym[index + c - first];
      index += n;
      first = (first + n) << 1;
      c <<= 1;
    }
    throw new Error('bad gzip code');
  };
  const LBASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
    131, 163, 195, 227, 258];
  const LEXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
  const DBASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
  const ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
  let last;
  do {
    last = bits(1);
    const type = bits(2);
    if (type === 0) {
      buf = nbuf = 0;   // to the byte boundary
      if (pos + 4 > end) throw new Error('gzip data ends early');
      const len = src[pos] | (src[pos + 1] << 8);
      if ((len ^ (src[pos + 2] | (src[pos + 3] << 8))) !== 0xffff) throw new Error('bad stored block');
      pos += 4;
      if (pos + len > end) throw new Error('bad stored block');
      room(len);
      out.set(src.subarray(pos, pos + len), o);
      pos += len;
      o += len;
      continue;
    }
    let lit, dist;
    if (type === 1) {
      const l = new Uint8Array(288);
      l.fill(8, 0, 144); l.fill(9, 144, 256); l.fill(7, 256, 280); l.fill(8, 280);
      lit = code(l);
      dist = code(new Uint8Array(30).fill(5));
    } else if (type === 2) {
      const nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4;
      const cl = new Uint8Array(19);
      for (let i = 0; i < ncode; i++) cl[ORDER[i]] = bits(3);
      const clcode = code(cl), lengths = new Uint8Array(nlen + ndist);
      for (let i = 0; i < nlen + ndist;) {
        const s = decode(clcode);
        if (s < 16) { lengths[i++] = s; continue; }
        let rep, v = 0;
        if (s === 16) {
          if (!i) throw new Error('bad gzip lengths');
          v = lengths[i - 1];
          rep = 3 + bits(2);
        } else {
          rep = s === 17 ? 3 + bits(3) : 11 + bits(7);
        }
        if (i + rep > lengths.length) throw new Error('bad gzip lengths');
        lengths.fill(v, i, i + rep);
        i += rep;
      }
      lit = code(lengths.subarray(0, nlen));
      dist = code(lengths.subarray(nlen));
    } else {
      throw new Error('bad gzip block');
    }
    for (;;) {
      let s = decode(lit);
      if (s < 256) {
        room(1);
        out[o++] = s;
      } else if (s === 256) {
        break;
      } else {
        s -= 257;
        if (s >= 29) throw new Error('bad gzip length');
        const len = LBASE[s] + bits(LEXTRA[s]);
        const d = decode(dist);
        if (d >= 30) throw new Error('bad gzip distance');
        const back = DBASE[d] + bits(d < 4 ? 0 : (d >> 1) - 1);
        if (back > o) throw new Error('bad gzip distance');
        room(len);
        for (let k = 0; k < len; k++, o++) out[o] = out[o - back];
      }
    }
  } while (!last);
  if (size >= 0 && o !== size) throw new Error('gzip data too short');
  return o === out.length ? out : out.slice(0, o);
}
