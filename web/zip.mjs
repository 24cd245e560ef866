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

// A zip archive (a Blob) of files given as { name, bytes, time }: the name a string, stored as
// UTF-8; the time in milliseconds, stored as the local date and time that MS-DOS keeps. The
// archive is made a part of some megabytes at a time, and `stored(file)` told of each file once a
// part holds its bytes, which its caller may then let go: the files and the archive are never
// both whole in memory.
const PART_BYTES = 8 << 20;
export function zip(files, stored = () => {}) {
  const parts = [], central = [];
  let chunks = [], held = [], size = 0;
  const part = () => {
    parts.push(new Blob(chunks));
    held.forEach(stored);
    chunks = [];
    held = [];
    size = 0;
  };
  let offset = 0;
  for (const f of files) {
    const name = new TextEncoder().encode(f.name);
    const t = new Date(f.time);
    const time = (t.getHours() << 11) | (t.getMinutes() << 5) | (t.getSeconds() >> 1);
    const date = ((Math.max(1980, t.getFullYear()) - 1980) << 9) | ((t.getMonth() + 1) << 5) | t.getDate();
    const crc = crc32(f.bytes);
    const local = new DataView(new ArrayBuffer(30));
    [[0, 0x04034b50, 4], [4, 10, 2], [10, time, 2], [12, date, 2], [14, crc, 4], [18, f.bytes.length, 4],
     [22, f.bytes.length, 4], [26, name.length, 2]].forEach(([at, v, n]) =>
      n === 4 ? local.setUint32(at, v, true) : local.setUint16(at, v, true));
    const entry = new DataView(new ArrayBuffer(46));
    [[0, 0x02014b50, 4], [4, 20, 2], [6, 10, 2], [12, time, 2], [14, date, 2], [16, crc, 4],
     [20, f.bytes.length, 4], [24, f.bytes.length, 4], [28, name.length, 2], [42, offset, 4]].forEach(([at, v, n]) =>
      n === 4 ? entry.setUint32(at, v, true) : entry.setUint16(at, v, true));
    chunks.push(new Uint8Array(local.buffer), name, f.bytes);
    held.push(f);
    central.push(new Uint8Array(entry.buffer), name);
    offset += 30 + name.length + f.bytes.length;
    size += 30 + name.length + f.bytes.length;
    if (size >= PART_BYTES) part();
  }
  part();
  const directory = central.reduce((n, c) => n + c.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  [[0, 0x06054b50, 4], [8, files.length, 2], [10, files.length, 2], [12, directory, 4], [16, offset, 4]]
    .forEach(([at, v, n]) => (n === 4 ? end.setUint32(at, v, true) : end.setUint16(at, v, true)));
  return new Blob([...parts, ...central, new Uint8Array(end.buffer)]);
}
