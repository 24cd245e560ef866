// The zip writer: files stored as they are, each with its modification time. Nothing here touches
// the page, so that node can test it.
// The CRC-32 of zip, eight bytes at a step: tables[k][n] is the CRC of byte n followed by k zero
// bytes.
const tables = (() => {
  const t = Array.from({ length: 8 }, () => new Int32Array(256));
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    t[0][n] = c;
  }
  for (let n = 0; n < 256; ++n)
    for (let k = 1; k < 8; ++k) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >>> 8);
  return t;
})();

// The CRC of the bytes of a Uint8Array.
export function crc32(bytes) {
  if (!(bytes instanceof Uint8Array)) bytes = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const [t0, t1, t2, t3, t4, t5, t6, t7] = tables;
  let c = -1, i = 0;
  const n = bytes.length, whole = n - (n % 8);
  for (; i < whole; i += 8) {
    const a = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    c = t7[a & 0xFF] ^ t6[(a >>> 8) & 0xFF] ^ t5[(a >>> 16) & 0xFF] ^ t4[a >>> 24] ^
        t3[bytes[i + 4]] ^ t2[bytes[i + 5]] ^ t1[bytes[i + 6]] ^ t0[bytes[i + 7]];
  }
  for (; i < n; ++i) c = t0[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

// A zip archive of files given as { name, bytes, time }: the name a string, stored as UTF-8; the
// time in milliseconds, stored as the local date and time that MS-DOS keeps. The archive is a
// stream of its bytes, each piece made when its reader asks for it (no piece is queued ahead), and
// `stored(file)` told of each file once the reader has asked for what comes after its bytes, which
// a reader asks for only once it has taken them in; the caller may then let them go: the files
// and the archive are never both whole in memory.
export function zip(files, stored = () => {}) {
  const pieces = (function* made() {
    const central = [];
    let offset = 0;
    for (const f of files) {
      const name = new TextEncoder().encode(f.name);
      const bytes = f.bytes instanceof Uint8Array ? f.bytes : new Uint8Array(f.bytes.buffer, f.bytes.byteOffset, f.bytes.byteLength);
      const t = new Date(f.time);
      const time = (t.getHours() << 11) | (t.getMinutes() << 5) | (t.getSeconds() >> 1);
      const date = ((Math.max(1980, t.getFullYear()) - 1980) << 9) | ((t.getMonth() + 1) << 5) | t.getDate();
      const crc = crc32(bytes);
      const local = new Uint8Array(30 + name.length);
      const head = new DataView(local.buffer);
      [[0, 0x04034b50, 4], [4, 10, 2], [10, time, 2], [12, date, 2], [14, crc, 4], [18, bytes.length, 4],
       [22, bytes.length, 4], [26, name.length, 2]].forEach(([at, v, n]) =>
        n === 4 ? head.setUint32(at, v, true) : head.setUint16(at, v, true));
      local.set(name, 30);
      const entry = new Uint8Array(46 + name.length);
      const e = new DataView(entry.buffer);
      [[0, 0x02014b50, 4], [4, 20, 2], [6, 10, 2], [12, time, 2], [14, date, 2], [16, crc, 4],
       [20, bytes.length, 4], [24, bytes.length, 4], [28, name.length, 2], [42, offset, 4]].forEach(([at, v, n]) =>
        n === 4 ? e.setUint32(at, v, true) : e.setUint16(at, v, true));
      entry.set(name, 46);
      central.push(entry);
      offset += local.length + bytes.length;
      yield { piece: local };
      yield { piece: bytes, file: f };
    }
    const directory = central.reduce((n, c) => n + c.length, 0);
    const end = new Uint8Array(directory + 22);
    let at = 0;
    for (const c of central) { end.set(c, at); at += c.length; }
    const v = new DataView(end.buffer, directory);
    [[0, 0x06054b50, 4], [8, files.length, 2], [10, files.length, 2], [12, directory, 4], [16, offset, 4]]
      .forEach(([at, x, n]) => (n === 4 ? v.setUint32(at, x, true) : v.setUint16(at, x, true)));
    yield { piece: end };
  })();
  let given = null;
  return new ReadableStream({
    pull(reader) {
      if (given) stored(given);
      given = null;
      for (;;) {
        const next = pieces.next();
        if (next.done) return reader.close();
        if (next.value.file) given = next.value.file;
        if (next.value.piece.length) return reader.enqueue(next.value.piece);
        if (given) stored(given);  // a file of no bytes: nothing of it to wait for
        given = null;
      }
    },
  }, { highWaterMark: 0 });
}
