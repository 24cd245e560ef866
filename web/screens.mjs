// What the page shows: the state line, what the program said, the table of entries and the
// findings, and downloads.
import { resetGrid } from './grid.mjs';

export const $ = (id) => document.getElementById(id);

export function say(kind, text) {
  const box = $('state');
  box.dataset.state = kind;
  box.textContent = text;
}

// What a run printed, under its title and what its status means; `nothing`, what status 1 means
// for this run.
export function showSaid(title, result, nothing) {
  $('said').hidden = false;
  $('said-status').textContent = result.status === null ? title
    : `${title}: status ${result.status}, ${meaning(result.status, nothing)}.`;
  $('said-text').textContent = (result.out + result.err) || '(nothing printed)';
  $('said').scrollIntoView({ block: 'nearest' });
}

export function meaning(status, nothing = 'not done') {
  if (status === 0) return 'done';
  if (status === 1) return nothing;
  if (status === 255) return 'the manager was removed';
  return `a manager of version ${Math.floor(status / 10)}.${status % 10} is there`;
}

export const escape = (text) => String(text).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

// A row of the table, a row of the grid: each cell one stop of the arrow keys, the button or the
// tick box in place of its cell, none of them a Tab stop of its own (the grid has one). Its entry's
// index on the row, and the fields that name it (`key`) beside it, so that a row can be kept
// across a change. The key is kept off the markup: the parser would turn its NUL separators, and
// any CR of a name, into other characters, and no row would ever match again.
const indexText = (e) => e.index + (e.reported ? ' *' : '');
const keyOf = (e) => [e.short, e.drvsize, e.body, e.date, e.time, e.class, e.longName].join('\u0000');
const keys = new WeakMap();
const downloadLabel = (name, e) => `${name}.DRV: download entry ${e.index} as a driver file`;
const deleteLabel = (name, e) => `Delete entry ${e.index}, ${name}`;
const fields = (e) => [indexText(e), e.short, e.drvsize, e.body, e.drvaddr, e.date, e.time, e.class, e.manager, e.longName];

// The row that every row is a copy of, its fields filled in: a copy and a few texts set cost the
// page less than the markup of each row parsed.
let model = null;
function modelRow() {
  if (!model) {
    const template = document.createElement('template');
    const cells = fields({}).map((_, i) => `<td role="gridcell" tabindex="-1"${i >= 2 && i <= 4 ? ' class="num"' : ''}></td>`).join('');
    template.innerHTML = `<table><tbody><tr role="row">${cells}<td role="gridcell"><button type="button" tabindex="-1"></button></td>` +
      '<td role="gridcell"><input type="checkbox" tabindex="-1"></td></tr></tbody></table>';
    model = document.importNode(template.content.querySelector('tr'), true);
  }
  return model;
}
function row(e) {
  const made = modelRow().cloneNode(true);
  const cells = made.cells;
  fields(e).forEach((v, i) => { if (v !== '') cells[i].textContent = v; });
  made.dataset.index = e.index;
  if (e.reported) made.className = 'reported';
  const name = e.short.trim();
  const button = cells[10].firstChild, tick = cells[11].firstChild;
  button.dataset.name = name;
  button.setAttribute('aria-label', downloadLabel(name, e));
  button.textContent = `${name}.DRV`;
  tick.value = name;
  tick.setAttribute('aria-label', deleteLabel(name, e));
  keys.set(made, keyOf(e));
  return made;
}

// The code that makes rows made ready before it is needed: rows made and thrown away.
export function prepareRows(entries) {
  for (const e of entries) row(e);
}

// Rows made apart from the page, then put in at once.
function rows(entries) {
  const fragment = document.createDocumentFragment();
  for (const e of entries) fragment.append(row(e));
  return fragment;
}

// A kept row brought up to its entry, where it differs: the index and its mark, the body's
// place, the manager; its tick taken off.
function refresh(row, e) {
  const cells = row.cells;
  const set = (k, v) => { if (cells[k].textContent !== String(v)) cells[k].textContent = v; };
  set(0, indexText(e));
  set(4, e.drvaddr);
  set(8, e.manager);
  row.classList.toggle('reported', e.reported);
  if (row.dataset.index !== String(e.index)) {
    row.dataset.index = e.index;
    const name = e.short.trim();
    cells[10].firstChild.setAttribute('aria-label', downloadLabel(name, e));
    cells[11].firstChild.setAttribute('aria-label', deleteLabel(name, e));
  }
  const tick = cells[11].firstChild;
  if (tick.checked) tick.checked = false;
}

// The table after a change of the set file: the rows of the entries that are still there kept
// (a deletion, an addition or an update changes few entries, and moves the rest), the others
// made or taken out; far less for the page to lay out and paint than every row anew.
function reconcile(body, entries) {
  const old = [...body.rows];
  const at = new Map();  // each key's rows, in order
  old.forEach((row, k) => { const key = keys.get(row); if (!at.has(key)) at.set(key, []); at.get(key).push(k); });
  let i = 0;
  for (const e of entries) {
    const kept = at.get(keyOf(e));
    while (kept && kept.length && kept[0] < i) kept.shift();
    if (kept && kept.length) {
      const k = kept.shift();
      for (; i < k; ++i) old[i].remove();  // entries that are gone, or moved behind this one
      refresh(old[i++], e);
    } else {
      const made = rows([e]);
      if (i < old.length) body.insertBefore(made, old[i]);
      else body.append(made);
    }
  }
  for (; i < old.length; ++i) old[i].remove();
}

// The next task, as soon as the page's thread is free: no timer's clamp and no frame waited for.
// (Made at its first use: a port that listens keeps node running the tests of modules that
// import this one.)
let channel = null;
const queued = [];
function soon(work) {
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => queued.shift()();
  }
  queued.push(work);
  channel.port2.postMessage(null);
}

// The set file `name` as its listing describes it: the summary, the table and the findings. The
// rows go in at once up to a screenful; the rest are made apart from the page in slices of some
// milliseconds each, one task after another, and put in together once all are made: the page
// stays answerable while they are made, and lays the table out once, not once a slice. After a
// change (`again`), the rows are kept where their entries are.
const FIRST_ROWS = 60, SLICE_MS = 8;
let filling = 0;
export function showListing(name, listing, again = false) {
  const l = listing;
  $('view').hidden = false;
  $('summary').textContent = `${name}: version word ${l.version}, ${l.count} entries ` +
    `in its count, ${l.entries.length} in its directory, ${l.length} bytes.`;
  const body = $('entries').tBodies[0];
  $('entries').classList.toggle('long', l.entries.length > FIRST_ROWS);
  const fill = ++filling;
  if (again && $('entries').dataset.complete === 'yes') {
    reconcile(body, l.entries);
    resetGrid($('entries'));
  } else {
    body.replaceChildren(rows(l.entries.slice(0, FIRST_ROWS)));
    resetGrid($('entries'));
    $('entries').dataset.complete = l.entries.length <= FIRST_ROWS ? 'yes' : 'no';
    const rest = document.createDocumentFragment();
    let step = 40;
    const more = (from) => {
      if (fill !== filling) return;  // another listing has taken the table
      const start = performance.now();
      rest.append(rows(l.entries.slice(from, from + step)));
      const took = performance.now() - start;
      from += step;
      step = Math.max(10, Math.min(400, Math.round(step * (SLICE_MS / Math.max(took, 0.5)))));  // what fits a slice
      if (from < l.entries.length) soon(() => more(from));
      else {
        body.append(rest);
        $('entries').dataset.complete = 'yes';
        void body.offsetHeight;  // laid out here, so that the measure below holds the table's layout
        if (performance.getEntriesByName('vordant-open', 'mark').length) performance.measure('vordant-table', 'vordant-open');
      }
    };
    if (l.entries.length > FIRST_ROWS) soon(() => more(FIRST_ROWS));
  }
  $('findings').innerHTML = [...l.lines, l.verdict].map((f) =>
    `<li${f.startsWith('finding: ') || f.startsWith('not sound') ? ' class="finding"' : ''}>${escape(f)}</li>`).join('');
}

// A Blob given to the browser as a download named `name`.
export function download(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}
