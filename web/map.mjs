// The map of the file's bytes: its pieces worked out from a listing, the bar that draws them on a
// canvas (one tab stop, a slider over the pieces), and the detail of the pieces around the one at
// hand. The part at hand and the row of its entry are marked together.
import { ENTRY_BYTES, HEADER_BYTES } from './listing.mjs';
import { $ } from './screens.mjs';

// The file's bytes cut where a part begins or ends; each piece is the header, the directory, a
// body, bytes of no body, an overlap, or a body past the end of the file. Gives the pieces and
// the end of the last of them.
export function mapPieces(listing, length) {
  const l = listing;
  const parts = [{ from: 0, to: Math.min(HEADER_BYTES, length), what: 'the header (version word and entry count)', kind: 'header' }];
  const directoryEnd = Math.min(length, HEADER_BYTES + ENTRY_BYTES * l.entries.length);
  if (directoryEnd > HEADER_BYTES)
    parts.push({ from: HEADER_BYTES, to: directoryEnd, what: `the directory, ${l.entries.length} entries`, kind: 'directory' });
  for (const e of l.entries) {
    const from = Math.max(0, e.drvaddr), to = Math.max(0, e.drvaddr + e.body);
    if (to > from)
      parts.push({ from, to, entry: e, kind: e.manager ? 'manager' : 'body',
                   get what() { return `the body of entry ${this.entry.index}, ${this.entry.short.trim()}`; } });
  }
  const end = Math.max(length, ...parts.map((p) => p.to));
  // One pass along the bytes: where a part begins it joins the parts over the bytes, where it
  // ends it leaves them; between two such places the bytes are what the parts over them make.
  const real = parts.filter((p) => p.to > p.from);
  const starts = [...real].sort((x, y) => x.from - y.from), ends = [...real].sort((x, y) => x.to - y.to);
  const cuts = new Float64Array(2 * real.length + 3);
  real.forEach((p, i) => { cuts[2 * i] = p.from; cuts[2 * i + 1] = p.to; });
  cuts.set([0, length, end], 2 * real.length);
  cuts.sort();
  const over = new Set();
  let nextStart = 0, nextEnd = 0;
  const pieces = [];
  for (let c = 0; c + 1 < cuts.length; ++c) {
    const from = cuts[c], to = cuts[c + 1];
    if (to === from) continue;
    while (nextEnd < ends.length && ends[nextEnd].to <= from) over.delete(ends[nextEnd++]);
    while (nextStart < starts.length && starts[nextStart].from <= from) over.add(starts[nextStart++]);
    const here = [...over];
    if (from >= length && !here.length) continue;
    const kind = from >= length ? 'beyond' : !here.length ? 'gap' : here.length > 1 ? 'overlap' : here[0].kind;
    const last = pieces[pieces.length - 1];
    if (last && last.kind === kind && last.here.length === here.length && last.here.every((p, k) => p === here[k]))
      last.to = to;
    else pieces.push({ from, to, kind, here });
  }
  return { pieces, end };
}

// Where each piece stands on a bar `width` pixels wide: proportional to its bytes, except that
// the header and the directory are never narrower than `least` pixels, so that they stay in
// sight beside bodies a thousand times their size. Gives the left edge of each piece and, last,
// the bar's right edge.
export function mapLayout(pieces, width, least = 6) {
  const bytes = pieces.map((p) => p.to - p.from);
  const floor = pieces.map((p) => (p.kind === 'header' || p.kind === 'directory' ? least : 0));
  const pinned = pieces.map(() => false);
  let scale = 0;
  for (;;) {
    let fixed = 0, free = 0;
    pieces.forEach((_, i) => { if (pinned[i]) fixed += floor[i]; else free += bytes[i]; });
    scale = free > 0 ? Math.max(0, width - fixed) / free : 0;
    let more = false;
    pieces.forEach((_, i) => { if (!pinned[i] && bytes[i] * scale < floor[i]) { pinned[i] = true; more = true; } });
    if (!more) break;
  }
  const edges = new Float64Array(pieces.length + 1);
  pieces.forEach((_, i) => { edges[i + 1] = edges[i] + (pinned[i] ? floor[i] : bytes[i] * scale); });
  return edges;
}

// The piece under pixel `x` of a bar laid out as `edges` says.
export function pieceAt(edges, x) {
  let lo = 0, hi = edges.length - 2;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (edges[mid] <= x) lo = mid; else hi = mid - 1;
  }
  return Math.max(0, lo);
}

// The map's pieces and layout worked out and thrown away: the code that does it made ready before
// it is needed.
export function prepareMap(listing, length) {
  mapLayout(mapPieces(listing, length).pieces, 1000);
}

// What a piece is, in words.
function pieceText(p) {
  const parts = p.here.map((h) => h.what).join(' and ');
  const what = { beyond: `past the end of the file: ${parts}`, gap: 'no body', overlap: `an overlap of ${parts}` }[p.kind] || parts;
  return `bytes ${p.from} to ${p.to - 1}: ${what}`;
}

// Its short label in the detail.
function pieceLabel(p) {
  if (p.kind === 'header') return 'header';
  if (p.kind === 'directory') return 'directory';
  if (p.kind === 'gap') return 'no body';
  const names = p.here.map((h) => (h.entry ? `${h.entry.index} ${h.entry.short.trim()}` : h.kind)).join(' + ');
  return p.kind === 'beyond' ? `past the end: ${names}` : p.kind === 'overlap' ? `overlap: ${names}` : names;
}

const COLOUR = { header: '--header', directory: '--directory', body: '--body', manager: '--manager',
                 gap: '--gap', overlap: '--bad', beyond: '--bad' };

// What the map shows now: the pieces, the bar's layout, the part at hand, and the entries' rows
// that it marks.
const view = { pieces: [], end: 0, edges: new Float64Array(1), shades: [], at: 0, onPoint: () => {}, size: '' };

// The map of a file of `length` bytes as its listing describes it.
export function renderMap(listing, length) {
  const { pieces, end } = mapPieces(listing, length);
  // Bodies side by side take two shades in turn, so that each stands apart from the next.
  let bodies = 0;
  view.shades = pieces.map((p) => (p.kind === 'body' && bodies++ % 2 ? '--body-next' : COLOUR[p.kind]));
  view.pieces = pieces;
  view.end = end;
  view.entries = new Map(listing.entries.map((e, k) => [e, k]));
  const map = $('map');
  map.pieces = pieces;
  map.end = end;
  map.setAttribute('aria-valuemax', String(pieces.length - 1));
  draw();
  point(0, false);
  $('map-note').textContent = pieces.some((p) => p.kind === 'overlap' || p.kind === 'beyond')
    ? 'Some bodies overlap or lie past the end of the file (in red). Tab to the map and move with the arrow keys.'
    : 'Tab to the map and move through its parts with the arrow keys, or point at them.';
}

// The bar drawn at the size it has on the screen, a rectangle a piece: no renderer limit on the
// number of parts.
function draw() {
  const canvas = $('map-canvas');
  const width = canvas.clientWidth, height = canvas.clientHeight;
  view.size = `${width}x${height}`;  // what it was drawn at: a bar of the same size is not drawn again
  if (!width) return;
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  view.edges = mapLayout(view.pieces, width);
  const context = canvas.getContext('2d');
  const style = getComputedStyle(document.documentElement);
  const colours = {};
  context.clearRect(0, 0, canvas.width, canvas.height);
  view.pieces.forEach((p, i) => {
    const shade = view.shades[i];
    context.fillStyle = colours[shade] || (colours[shade] = style.getPropertyValue(shade).trim());
    const x = Math.floor(view.edges[i] * ratio), next = Math.floor(view.edges[i + 1] * ratio);
    context.fillRect(x, 0, Math.max(1, next - x), canvas.height);
  });
  $('map').edges = view.edges;
  mark(view.at, view.at);
}

// The mark on the bar over pieces `first` to `last`.
function mark(first, last) {
  const width = $('map-canvas').clientWidth || 1;
  const left = view.edges[first] || 0, right = view.edges[last + 1] || 0;
  const box = $('map-mark');
  box.style.left = `${(100 * left) / width}%`;
  box.style.width = `max(3px, ${(100 * (right - left)) / width}%)`;
}

// The part of the map at hand: marked on the bar, named below it and to a screen reader, shown in
// the detail with the parts around it, and its entries' rows marked in the table.
export function point(i, say = true, first = i, last = i) {
  const map = $('map');
  const p = view.pieces[i];
  if (!p) return;
  const text = pieceText(p);
  view.at = i;
  map.at = i;
  map.setAttribute('aria-valuenow', String(i));
  map.setAttribute('aria-valuetext', text);
  map.title = text;
  mark(first, last);
  detail(i);
  if (say) $('map-note').textContent = text;
  view.onPoint(p.here.filter((h) => h.entry).map((h) => view.entries.get(h.entry)));
}

// The pieces around the one at hand, each as wide as the next and named: the bar made readable
// where a body is a pixel wide.
function detail(i) {
  const strip = $('map-detail');
  const cells = Math.max(3, Math.min(13, 2 * Math.floor(strip.clientWidth / 260) + 1));
  const from = Math.max(0, Math.min(i - (cells >> 1), view.pieces.length - cells));
  const shown = view.pieces.slice(from, from + cells);
  strip.replaceChildren(...shown.map((p, k) => {
    const cell = document.createElement('div');
    cell.className = from + k === i ? 'cell at' : 'cell';
    cell.dataset.piece = String(from + k);
    cell.style.setProperty('--swatch', `var(${view.shades[from + k]})`);
    cell.textContent = pieceLabel(p);
    cell.title = pieceText(p);
    return cell;
  }));
}

// The entry at `position` in the listing, pointed at from its row: its body marked on the bar.
export function pointEntry(position) {
  const entry = [...view.entries.keys()][position];
  if (!entry) return;
  let first = -1, last = -1;
  view.pieces.forEach((p, i) => {
    if (!p.here.some((h) => h.entry === entry)) return;
    if (first < 0) first = i;
    last = i;
  });
  if (first < 0) {
    view.onPoint([position]);
    return;
  }
  point(first, false, first, last);
}

// The map answers the keyboard and the pointer, and tells `onPoint` the entries (by their place
// in the listing) of the part at hand; once, as the page starts.
export function wireMap({ onPoint = () => {} } = {}) {
  view.onPoint = onPoint;
  const map = $('map');
  map.addEventListener('focus', () => point(view.at));
  map.addEventListener('mousemove', (event) => {
    const box = $('map-canvas').getBoundingClientRect();
    const i = pieceAt(view.edges, event.clientX - box.left);
    if (i !== view.at) point(i);
  });
  map.addEventListener('keydown', (event) => {
    const last = view.pieces.length - 1;
    const next = { ArrowRight: view.at + 1, ArrowDown: view.at + 1, ArrowLeft: view.at - 1, ArrowUp: view.at - 1,
                   PageDown: view.at + 10, PageUp: view.at - 10, Home: 0, End: last }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    point(Math.max(0, Math.min(last, next)));
  });
  $('map-detail').addEventListener('click', (event) => {
    const cell = event.target.closest('[data-piece]');
    if (cell) point(Number(cell.dataset.piece));
  });
  new ResizeObserver(() => {
    const canvas = $('map-canvas');
    if (view.pieces.length && view.size !== `${canvas.clientWidth}x${canvas.clientHeight}`) { draw(); detail(view.at); }
  }).observe(map);
}
