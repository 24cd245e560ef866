// The map of the file's bytes: its pieces worked out from a listing, and the bar that shows them,
// one tab stop, a slider over the pieces.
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

// The map of a file of `length` bytes as its listing describes it.
export function renderMap(listing, length) {
  const { pieces, end } = mapPieces(listing, length);
  // One bar, its parts as stops of one gradient.
  const colour = { header: '--header', directory: '--directory', body: '--body', manager: '--manager',
                   gap: '--gap', overlap: '--bad', beyond: '--bad' };
  // Bodies side by side take two shades in turn, so that each stands apart from the next.
  let bodies = 0;
  const stops = pieces.map((p) => {
    const shade = p.kind === 'body' && bodies++ % 2 ? '--body-next' : colour[p.kind];
    return `var(${shade}) ${(100 * p.from) / end}% ${(100 * p.to) / end}%`;
  });
  const map = $('map');
  map.style.background = `linear-gradient(to right, ${stops.join(', ')})`;
  map.pieces = pieces;
  map.end = end;
  map.setAttribute('aria-valuemax', String(pieces.length - 1));
  point(0, false);
  $('map-note').textContent = pieces.some((p) => p.kind === 'overlap' || p.kind === 'beyond')
    ? 'Some bodies overlap or lie past the end of the file (in red). Tab to the map and move with the arrow keys.'
    : 'Tab to the map and move through its parts with the arrow keys, or point at them.';
}

// The part of the map at hand: marked on the bar, named below it and to a screen reader.
export function point(i, say = true) {
  const map = $('map');
  const p = map.pieces[i];
  const parts = p.here.map((h) => h.what).join(' and ');
  const what = { beyond: `past the end of the file: ${parts}`, gap: 'no body', overlap: `an overlap of ${parts}` }[p.kind] || parts;
  const text = `bytes ${p.from} to ${p.to - 1}: ${what}`;
  map.at = i;
  map.setAttribute('aria-valuenow', String(i));
  map.setAttribute('aria-valuetext', text);
  map.title = text;
  const mark = $('map-mark');
  mark.style.left = `${(100 * p.from) / map.end}%`;
  mark.style.width = `max(3px, ${(100 * (p.to - p.from)) / map.end}%)`;
  if (say) $('map-note').textContent = text;
}

// The map answers the keyboard and the pointer; once, as the page starts.
export function wireMap() {
  $('map').addEventListener('focus', () => point($('map').at));
  $('map').addEventListener('mousemove', (event) => {
    const map = $('map');
    const box = map.getBoundingClientRect();
    const byte = ((event.clientX - box.left) / box.width) * map.end;
    const i = map.pieces.findIndex((p) => byte < p.to);
    if (i >= 0 && i !== map.at) point(i);
  });
  $('map').addEventListener('keydown', (event) => {
    const map = $('map');
    const last = map.pieces.length - 1;
    const next = { ArrowRight: map.at + 1, ArrowDown: map.at + 1, ArrowLeft: map.at - 1, ArrowUp: map.at - 1,
                   Home: 0, End: last }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    point(Math.max(0, Math.min(last, next)));
  });
}
