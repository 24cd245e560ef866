// The page's zip writer, under node's test runner: archives read back by a reader of the test's
// own, field by field, the CRCs against a CRC computed bit by bit, and tested by unzip where it
// is installed.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { crc32, zip } from '../../web/zip.mjs';

process.env.TZ = 'UTC';  // the archive holds local times: these are the times of UTC

// CRC-32 as the zip format defines it, a bit at a time.
function crcByBits(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
  }
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// Reads an archive of stored files without a comment: every field that the writer sets, and that
// each local header agrees with its central entry; the files back to back from the start, the
// central directory right after them.
function unzip(bytes) {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const u16 = (at) => v.getUint16(at, true), u32 = (at) => v.getUint32(at, true);
  const end = bytes.length - 22;
  assert.equal(u32(end), 0x06054b50, 'the end record');
  assert.deepEqual([u16(end + 4), u16(end + 6), u16(end + 20)], [0, 0, 0], 'one disk, no comment');
  const count = u16(end + 10), size = u32(end + 12), start = u32(end + 16);
  assert.equal(u16(end + 8), count);
  assert.equal(start + size, end, 'the central directory ends where the end record begins');
  const files = [];
  let at = start, next = 0;
  for (let i = 0; i < count; ++i) {
    assert.equal(u32(at), 0x02014b50, `central entry ${i}`);
    assert.deepEqual([u16(at + 4), u16(at + 6), u16(at + 8), u16(at + 10)], [20, 10, 0, 0], 'versions, flags, stored');
    const [time, date, crc, packed, unpacked, nameLength] =
      [u16(at + 12), u16(at + 14), u32(at + 16), u32(at + 20), u32(at + 24), u16(at + 28)];
    assert.deepEqual([u16(at + 30), u16(at + 32), u16(at + 34), u16(at + 36), u32(at + 38)], [0, 0, 0, 0, 0]);
    const offset = u32(at + 42);
    const name = bytes.subarray(at + 46, at + 46 + nameLength);
    assert.equal(offset, next, `file ${i} right after the one before`);
    assert.equal(u32(offset), 0x04034b50, `local header ${i}`);
    assert.deepEqual([u16(offset + 4), u16(offset + 6), u16(offset + 8), u16(offset + 10), u16(offset + 12),
                      u32(offset + 14), u32(offset + 18), u32(offset + 22), u16(offset + 26), u16(offset + 28)],
                     [10, 0, 0, time, date, crc, packed, unpacked, nameLength, 0], 'the local header as the central entry');
    assert.deepEqual(bytes.subarray(offset + 30, offset + 30 + nameLength), name);
    assert.equal(packed, unpacked, 'stored');
    const data = bytes.subarray(offset + 30 + nameLength, offset + 30 + nameLength + packed);
    assert.equal(crc, crcByBits(data), `the CRC of file ${i}`);
    files.push({ name, data, time, date });
    next = offset + 30 + nameLength + packed;
    at += 46 + nameLength;
  }
  assert.equal(next, start, 'the central directory right after the last file');
  assert.equal(at, end);
  return files;
}

// The archive's stream read as a browser's Response reads it into a Blob: a piece asked for only
// once the one before is copied in.
async function bytesOf(stream) {
  const reader = stream.getReader(), pieces = [];
  for (let r = await reader.read(); !r.done; r = await reader.read()) pieces.push(r.value.slice());
  return new Uint8Array(Buffer.concat(pieces));
}
const dosTime = (h, m, s) => (h << 11) | (m << 5) | (s >> 1);
const dosDate = (y, mo, d) => ((y - 1980) << 9) | (mo << 5) | d;

test('CRC-32 of the check string, of nothing, and of every byte value', () => {
  assert.equal(crc32(new TextEncoder().encode('123456789')), 0xCBF43926);
  assert.equal(crc32(new Uint8Array(0)), 0);
  const all = Uint8Array.from({ length: 256 }, (_, i) => i);
  assert.equal(crc32(all), crcByBits(all));
  // Every length and start around the eight-byte steps, and signed bytes (a file system in memory
  // may hold a file as an Int8Array).
  const some = Uint8Array.from({ length: 300 }, (_, i) => (i * 151 + 7) & 0xFF);
  for (let from = 0; from < 9; ++from)
    for (const n of [0, 1, 7, 8, 9, 15, 16, 17, 255]) {
      const part = some.subarray(from, from + n);
      assert.equal(crc32(part), crcByBits(part), `bytes ${from} to ${from + n}`);
      assert.equal(crc32(new Int8Array(part.buffer, part.byteOffset, part.length)), crcByBits(part), `signed, ${from}, ${n}`);
    }
});

test('an archive read back: names, bytes, dates and times', async () => {
  const big = Uint8Array.from({ length: 70000 }, (_, i) => (i * 7 + (i >> 8)) & 0xFF);  // sizes past 16 bits
  const files = [
    { name: 'SCREEN.DRV', bytes: new Uint8Array([1, 2, 3]), time: Date.UTC(2001, 1, 3, 4, 5, 7) },
    { name: 'EMPTY.DRV', bytes: new Uint8Array(0), time: Date.UTC(1993, 0, 1, 12, 0, 0) },
    { name: 'BIG.DRV', bytes: big, time: new Date(Date.UTC(2099, 11, 31, 23, 59, 58)) },
    // Names with odd bytes: markup, dots and backslashes, a control byte, and letters that take
    // more than one byte in UTF-8, as the name's length counts them.
    { name: '<b>x</b>.DRV', bytes: new Uint8Array([0xFF]), time: Date.UTC(2020, 5, 15, 0, 0, 0) },
    { name: '..\\..\\A.DRV', bytes: new Uint8Array([0]), time: Date.UTC(2020, 5, 15, 0, 0, 0) },
    { name: 'A\u0001B.DRV', bytes: new Uint8Array([0]), time: Date.UTC(2020, 5, 15, 0, 0, 0) },
    { name: 'ÉTÉ表.DRV', bytes: new Uint8Array([9, 9]), time: Date.UTC(2020, 5, 15, 0, 0, 0) },
  ];
  const read = unzip(await bytesOf(zip(files)));
  assert.equal(read.length, files.length);
  files.forEach((f, i) => {
    assert.deepEqual(read[i].name, new TextEncoder().encode(f.name), `the name of ${f.name}`);
    assert.deepEqual(read[i].data, f.bytes, `the bytes of ${f.name}`);
  });
  assert.deepEqual(read.map((r) => [r.date, r.time]), [
    [dosDate(2001, 2, 3), dosTime(4, 5, 6)], [dosDate(1993, 1, 1), dosTime(12, 0, 0)],
    [dosDate(2099, 12, 31), dosTime(23, 59, 58)], ...Array(4).fill([dosDate(2020, 6, 15), 0])]);
});

test('an archive made as it is read: each file told once its bytes are read, and then let go', async () => {
  // The caller overwrites each file's bytes as soon as it is told, as the page's worker gives them
  // back, and the archive still holds them all; none is told before the reader has taken it in,
  // and a file of no bytes is told too.
  const want = [3 << 20, 0, 70000, 1].map((n, k) => Uint8Array.from({ length: n }, (_, i) => (i * 13 + k) & 0xFF));
  const files = want.map((w, k) => ({ name: `DRV${k}.DRV`, bytes: w.slice(), time: Date.UTC(1993, 0, 1) }));
  const told = [];
  const stream = zip(files, (f) => { told.push(f.name); f.bytes.fill(0); });
  const reader = stream.getReader(), pieces = [];
  for (let r = await reader.read(); !r.done; r = await reader.read()) {
    const k = files.findIndex((f) => f.bytes === r.value);
    if (k >= 0) assert.equal(told.length, k, `file ${k} read before any after it is told, and none told before it is read`);
    pieces.push(r.value.slice());
  }
  assert.deepEqual(told, files.map((f) => f.name), 'each file told once, in order');
  const read = unzip(new Uint8Array(Buffer.concat(pieces)));
  read.forEach((r, k) => assert.ok(Buffer.from(r.data).equals(Buffer.from(want[k])), `the bytes of file ${k}`));
});

test('an archive of no files is its end record alone', async () => {
  const bytes = await bytesOf(zip([]));
  assert.equal(bytes.length, 22);
  assert.deepEqual(unzip(bytes), []);
});

const unzipInstalled = spawnSync('unzip', ['-v']).status === 0;
test('unzip finds the archive sound', { skip: !unzipInstalled && 'unzip is not installed' }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vordant-zip-'));
  try {
    const file = path.join(dir, 'drivers.zip');
    fs.writeFileSync(file, await bytesOf(zip([
      { name: 'PRINTER.DRV', bytes: Uint8Array.from({ length: 2464 }, (_, i) => i & 0xFF), time: Date.UTC(1993, 0, 1) },
      { name: 'MOUSE.DRV', bytes: new Uint8Array(364).fill(0x4D), time: Date.UTC(1993, 0, 1) }])));
    const r = spawnSync('unzip', ['-t', file], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stdout + r.stderr);
    assert.match(r.stdout, /No errors detected/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
