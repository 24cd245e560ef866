// The runs of the program, as the page asks for them: each goes to the page's worker (its code is
// the function vordantWorker of the page's script, given to the worker as a Blob URL), which runs
// it off the page's thread and answers with what the run printed and wrote. The page stays
// answerable while a run takes its time; `phase` says what the worker is doing. The set file open
// is held here: the file as chosen, or the bytes of the last set file that a change wrote, which
// are lent to the worker for each run without a copy (a transferred ArrayBuffer) and come back
// with its answer; so they are at hand on the page's thread for a save or a download.
import { keptBlob, streamOf } from './kept.mjs';

let worker = null;
let next = 0;
const waiting = new Map();
let current = '';
export const phase = () => current;
// Where the time of the runs went since it was last taken, phase by phase, in milliseconds.
let tally = {};
export function takeTally() {
  const t = tally;
  tally = {};
  return t;
}

// The worker's source, and the program's module once the first worker has compiled it, which
// each later worker is given.
let source = null, module = null;
// A run that leaves tens of megabytes behind (an extraction, a change) ends its worker once it
// has answered, and a new one starts at once: a worker collects its garbage only when it
// allocates, so the buffers, Blobs and instances of a run could stay for many runs after it.
const RECYCLED = ['extract', 'change'];

function started() {
  if (!worker) {
    source = source || URL.createObjectURL(new Blob([`(${vordantWorker})();`], { type: 'text/javascript' }));
    worker = new Worker(source);
    if (module) worker.postMessage({ module });
    worker.onmessage = ({ data }) => {
      const w = waiting.get(data.id);
      if (!w) return;
      if (data.phase) { current = data.phase; return; }
      waiting.delete(data.id);
      // The set file back from its run: its bytes, those of a new set file where it changed it;
      // unless another set file was opened meanwhile.
      if (w.lent === held && data.bytes) Object.assign(held, { file: null, bytes: data.bytes });
      if (w.lent === held) held.away = false;
      if (data.result && data.result.module) module = data.result.module;
      if (w.recycle) {
        worker.terminate();
        worker = null;
        ask('warm', {}, false);  // the next worker started and its code run once, before it is needed
      }
      current = '';
      if (data.error) w.reject(new Error(data.error));
      else w.resolve(data.result);
      for (const [k, v] of Object.entries(data.phases || {})) tally[k] = (tally[k] || 0) + v;
    };
    worker.onerror = (e) => {
      // The bytes lent to a worker that stopped are lost with it: the set file must be opened anew.
      if (held.away) Object.assign(held, { file: null, bytes: null, away: false });
      for (const w of waiting.values()) w.reject(new Error(e.message || 'the worker stopped'));
      waiting.clear();
    };
  }
  return worker;
}

// The set file open: its name for the program, and the file as chosen or its bytes; `away` while
// a run has them.
let held = { name: '', file: null, bytes: null, away: false };

function ask(request, given = {}, lend = true) {
  const id = ++next;
  const lent = lend && held.name ? held : null;
  if (lent && lent.away) return Promise.reject(new Error('the set file is in use by another run'));
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject, lent, recycle: RECYCLED.includes(request) });
    const set = lent && { name: lent.name, file: lent.file, bytes: lent.bytes };
    if (lent) lent.away = true;
    started().postMessage({ id, request, set, ...given }, set && set.bytes ? [set.bytes.buffer] : []);
  });
}

// The set file chosen (a File or a Blob) under its name for the program; it is read only where a
// run needs it.
export function openSet(name, file) {
  held = { name, file, bytes: null, away: false };
}
// The set file as it stands, for a save or a download: the file as chosen, or the bytes of the
// last change (the page's to copy, not to keep). `whole` reads a file as chosen into bytes first:
// a file about to be written back is no longer the one it was read from.
export async function setFile(whole = false) {
  if (held.away) throw new Error('the set file is in use by a run');
  if (whole && held.file) {
    const file = held.file;
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (held.file === file) Object.assign(held, { file: null, bytes });
  }
  return held.file || held.bytes;
}
// The set file as a Blob, for a download: the file as chosen, or its bytes written into a Blob that
// the browser keeps in a file (kept.mjs), not a second copy of them in memory. They are not lent to a
// run until it is written.
export async function setBlob() {
  if (held.away) throw new Error('the set file is in use by a run');
  if (held.file) return held.file;
  const h = held;
  h.away = true;
  try {
    return await keptBlob(streamOf(h.bytes), 'application/octet-stream');
  } finally {
    h.away = false;
  }
}
// The set file open under another name for the program (saved as a new file).
export function renameSet(name) {
  held.name = name;
}
// A listing or a check: gives the status, what was printed and the set file's size.
export const look = (args) => ask('look', { args });
// --extract: the drivers written, each a Blob with its time, or in one zip (`zipped`).
export const extractDrivers = (args, zipped) => ask('extract', { args, zipped });
// A run that may change the set file; drivers: {name: {file, time}} beside it. Gives whether it
// changed it; the new set file is then the one held.
// `list`: the arguments of the listing run after it, in the same request.
export const changeSet = (args, input = '', drivers = {}, list = null) => ask('change', { args, input, drivers, list });
// The module compiled and its code of a listing made ready, as the page loads; gives the listing
// that it printed of a set file of blank entries, as many as a listing gets.
export const warm = () => ask('warm', {}, false);
