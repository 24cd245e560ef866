// The runs of the program, as the page asks for them: each goes to the page's worker (its code is
// the function vordantWorker of the page's script, given to the worker as a Blob URL), which runs
// it off the page's thread and answers with what the run printed and wrote. The page stays
// answerable while a run takes its time; `phase` says what the worker is doing.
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

function started() {
  if (!worker) {
    const source = URL.createObjectURL(new Blob([`(${vordantWorker})();`], { type: 'text/javascript' }));
    worker = new Worker(source);
    worker.onmessage = ({ data }) => {
      const w = waiting.get(data.id);
      if (!w) return;
      if (data.phase) { current = data.phase; return; }
      waiting.delete(data.id);
      current = '';
      if (data.error) w.reject(new Error(data.error));
      else w.resolve(data.result);
      for (const [k, v] of Object.entries(data.phases || {})) tally[k] = (tally[k] || 0) + v;
    };
    worker.onerror = (e) => {
      for (const w of waiting.values()) w.reject(new Error(e.message || 'the worker stopped'));
      waiting.clear();
    };
  }
  return worker;
}

function ask(request, given = {}) {
  const id = ++next;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    started().postMessage({ id, request, ...given });
  });
}

// The set file chosen (a File or a Blob) under its name for the program; the worker keeps it and
// reads it only where a run needs it.
export const openSet = (name, file) => ask('open', { name, file });
// A listing or a check: gives the status, what was printed and the set file's size.
export const look = (args) => ask('look', { args });
// --extract: the drivers written, each a Blob with its time, or in one zip (`zipped`).
export const extractDrivers = (args, zipped) => ask('extract', { args, zipped });
// A run that may change the set file; drivers: {name: {file, time}} beside it. Gives whether it
// changed and, if so, the new set file as a Blob.
export const changeSet = (args, input = '', drivers = {}) => ask('change', { args, input, drivers });
// The module compiled and its code of a listing made ready, as the page loads; gives the listing
// that it printed of a set file of blank entries, as many as a listing gets.
export const warm = () => ask('warm');
