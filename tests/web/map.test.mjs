// The map's pieces and their places on the bar, under node's test runner: the header and the
// directory kept in sight beside bodies a thousand times their size, every other piece as wide as
// its bytes, and the piece under each pixel.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { mapLayout, mapPieces, pieceAt } from '../../web/map.mjs';

const entry = (index, drvaddr, body) => ({ index, short: `E${index}`, drvaddr, body, manager: '' });
// A set file of `n` bodies of `size` bytes each, packed after its directory.
const packed = (n, size) => {
  const entries = Array.from({ length: n }, (_, i) => entry(i, 4 + 80 * n + size * i, size));
  return { listing: { entries }, length: 4 + 80 * n + size * n };
};

test('the header and the directory are never narrower than the least width, the rest as wide as its bytes', () => {
  for (const [n, size, width] of [[5, 2400, 1000], [818, 65471, 1168], [818, 65471, 328], [1, 10, 50]]) {
    const { listing, length } = packed(n, size);
    const { pieces } = mapPieces(listing, length);
    const edges = mapLayout(pieces, width);
    assert.equal(edges.length, pieces.length + 1);
    assert.ok(Math.abs(edges[pieces.length] - width) < 1e-6, `${n} entries: the bar ends at ${edges[pieces.length]}`);
    for (let i = 0; i < pieces.length; ++i) assert.ok(edges[i + 1] >= edges[i]);
    assert.ok(edges[1] - edges[0] >= 6 - 1e-9 && edges[2] - edges[1] >= 6 - 1e-9, `${n} entries: header and directory`);
    const bodies = pieces.filter((p) => p.kind !== 'header' && p.kind !== 'directory');
    const widths = bodies.map((p) => edges[pieces.indexOf(p) + 1] - edges[pieces.indexOf(p)]);
    const perByte = widths.map((w, k) => w / (bodies[k].to - bodies[k].from));
    assert.ok(perByte.every((v) => Math.abs(v - perByte[0]) < 1e-9), `${n} entries: the bodies to one scale`);
  }
});

test('a directory wider than the least width keeps its share of what the header leaves', () => {
  const { listing, length } = packed(100, 10);
  const { pieces } = mapPieces(listing, length);
  const edges = mapLayout(pieces, 1000);
  assert.ok(edges[2] - edges[1] > 6);
  assert.ok(Math.abs((edges[2] - edges[1]) - (1000 - 6) * 8000 / (length - 4)) < 1e-6);
});

test('the piece under a pixel', () => {
  const edges = Float64Array.from([0, 6, 12, 12, 500, 1000]);
  for (const [x, want] of [[0, 0], [5.9, 0], [6, 1], [12, 3], [499, 3], [500, 4], [999, 4], [1000, 4], [-3, 0]])
    assert.equal(pieceAt(edges, x), want, `pixel ${x}`);
});
