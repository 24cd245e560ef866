// The zip writer: files stored as they are, each with its modification time. Nothing here touches
// the page, so that node can test it.
const table = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

export function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0, n = bytes.length; i < n; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// A zip archive (a Blob) of files given as { name, bytes, time }: the name a string, stored as
// UTF-8; the time in milliseconds, stored as the local date and time that MS-DOS keeps.
export function zip(files) {
  const chunks = [], central = [];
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
    central.push(new Uint8Array(entry.buffer), name);
    offset += 30 + name.length + f.bytes.length;
  }
  const size = central.reduce((n, c) => n + c.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  [[0, 0x06054b50, 4], [8, files.length, 2], [10, files.length, 2], [12, size, 4], [16, offset, 4]]
    .forEach(([at, v, n]) => (n === 4 ? end.setUint32(at, v, true) : end.setUint16(at, v, true)));
  return new Blob([...chunks, ...central, new Uint8Array(end.buffer)]);
}
