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
// tick box in place of its cell, none of them a Tab stop of its own (the grid has one).
function rowHtml(e) {
  const name = escape(e.short.trim());
  const cells = [e.index + (e.reported ? ' *' : ''), e.short, e.drvsize, e.body, e.drvaddr, e.date, e.time,
                 e.class, e.manager, e.longName]
    .map((v, i) => `<td role="gridcell" tabindex="-1"${i >= 2 && i <= 4 ? ' class="num"' : ''}>${escape(v)}</td>`).join('');
  return `<tr role="row" data-index="${e.index}"${e.reported ? ' class="reported"' : ''}>${cells}` +
    `<td role="gridcell"><button type="button" tabindex="-1" data-name="${name}" aria-label="${name}.DRV: download entry ${e.index} as a driver file">${name}.DRV</button></td>` +
    `<td role="gridcell"><input type="checkbox" tabindex="-1" value="${name}" aria-label="Delete entry ${e.index}, ${name}"></td></tr>`;
}

// Rows parsed apart from the page, then put in at once.
function rows(entries) {
  const template = document.createElement('template');
  template.innerHTML = `<table><tbody>${entries.map(rowHtml).join('')}</tbody></table>`;
  const fragment = document.createDocumentFragment();
  fragment.append(...template.content.querySelector('tbody').children);
  return fragment;
}

// The set file `name` as its listing describes it: the summary, the table and the findings. The
// rows go in at once up to a screenful, the rest in pieces after it: a large set file is shown at
// once and stays answerable while its table fills.
const FIRST_ROWS = 60, MORE_ROWS = 400;
let filling = 0;
export function showListing(name, listing) {
  const l = listing;
  $('view').hidden = false;
  $('summary').textContent = `${name}: version word ${l.version}, ${l.count} entries ` +
    `in its count, ${l.entries.length} in its directory, ${l.length} bytes.`;
  const body = $('entries').tBodies[0];
  $('entries').classList.toggle('long', l.entries.length > FIRST_ROWS);
  const fill = ++filling;
  body.replaceChildren(rows(l.entries.slice(0, FIRST_ROWS)));
  resetGrid($('entries'));
  $('entries').dataset.complete = l.entries.length <= FIRST_ROWS ? 'yes' : 'no';
  const more = (from) => {
    if (fill !== filling) return;  // another listing has taken the table
    body.append(rows(l.entries.slice(from, from + MORE_ROWS)));
    if (from + MORE_ROWS < l.entries.length) setTimeout(() => more(from + MORE_ROWS));
    else {
      $('entries').dataset.complete = 'yes';
      if (performance.getEntriesByName('vordant-open', 'mark').length) performance.measure('vordant-table', 'vordant-open');
    }
  };
  if (l.entries.length > FIRST_ROWS) setTimeout(() => more(FIRST_ROWS));
  $('findings').innerHTML = [...l.lines, l.verdict].map((f) =>
    `<li${f.startsWith('finding: ') || f.startsWith('not sound') ? ' class="finding"' : ''}>${escape(f)}</li>`).join('');
}

export function download(name, bytes, type = 'application/octet-stream') {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
