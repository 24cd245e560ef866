// The table of entries as a grid: one Tab stop, the arrow keys between its cells (a roving
// tabindex), and the focus held across an action that disables the controls or redraws the rows.
const ITEM = 'td[tabindex], td button, td input';

// The focusable thing of cell `c` of row `r`: the cell, or the one control in it.
function item(table, r, c) {
  const row = table.tBodies[0].rows[r];
  const cell = row && row.cells[c];
  return cell && (cell.querySelector('button, input') || cell);
}

// Where an element of the grid stands: its row and column.
function placeOf(table, element) {
  const cell = element && element.closest('td');
  if (!cell || !table.tBodies[0].contains(cell)) return null;
  return { r: cell.parentElement.sectionRowIndex, c: cell.cellIndex };
}

function rove(table, to) {
  for (const e of table.tBodies[0].querySelectorAll('[tabindex="0"]')) if (e !== to) e.tabIndex = -1;
  to.tabIndex = 0;
}

// The grid's Tab stop back on its first cell, once its rows are new.
export function resetGrid(table) {
  const first = item(table, 0, 0);
  if (first) rove(table, first);
}

// The cell at row `r` and column `c` (both kept within the grid) focused.
export function focusCell(table, r, c) {
  const rows = table.tBodies[0].rows;
  if (!rows.length) return false;
  const row = Math.max(0, Math.min(rows.length - 1, r));
  const to = item(table, row, Math.max(0, Math.min(rows[row].cells.length - 1, c)));
  rove(table, to);
  to.focus();
  return true;
}

// The keys of a grid; once, as the page starts.
export function wireGrid(table) {
  const body = table.tBodies[0];
  body.addEventListener('focusin', (event) => {
    if (event.target.matches(ITEM)) rove(table, event.target);
  });
  body.addEventListener('keydown', (event) => {
    const at = placeOf(table, event.target);
    if (!at) return;
    const rows = body.rows.length, cols = body.rows[at.r].cells.length;
    const ctrl = event.ctrlKey || event.metaKey;
    const to = {
      ArrowRight: [at.r, at.c + 1], ArrowLeft: [at.r, at.c - 1], ArrowDown: [at.r + 1, at.c], ArrowUp: [at.r - 1, at.c],
      PageDown: [at.r + 10, at.c], PageUp: [at.r - 10, at.c],
      Home: ctrl ? [0, 0] : [at.r, 0], End: ctrl ? [rows - 1, cols - 1] : [at.r, cols - 1],
    }[event.key];
    if (!to) return;
    event.preventDefault();
    focusCell(table, ...to);
  });
}

// What has the focus before an action; gives the function that puts it back after it: on the
// same control, or where the grid's rows are new, on the same cell of the grid, or else on
// `fallback`.
export function holdFocus(table, fallback) {
  const before = document.activeElement;
  const at = placeOf(table, before);
  return () => {
    const now = document.activeElement;
    if (now && now !== document.body && now !== before) return;  // the action moved it on purpose
    if (before && before !== document.body && before.isConnected && !before.disabled && !before.closest('[hidden]')) {
      if (now !== before) before.focus({ preventScroll: true });
    } else if (!(at && focusCell(table, at.r, at.c)) && fallback) {
      fallback.focus({ preventScroll: true });
    }
  };
}
