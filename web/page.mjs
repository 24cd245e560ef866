// The page's code. Each thing a user does is one run of the program, in an instance of its own
// on a file system in memory that holds the set file and what the run needs; what the run prints
// is shown, and what it writes is taken back. Nothing leaves the page. This module holds what is
// open and the actions on it, and wires them to the page.
import { holdFocus, wireGrid } from './grid.mjs';
import { fileState, reach, readListing, selecting } from './listing.mjs';
import { pointEntry, prepareMap, renderMap, wireMap } from './map.mjs';
import { changeSet, extractDrivers, look, openSet, phase, renameSet, setBlob, setFile, takeTally, warm } from './runs.mjs';
import { canReopen, canWrite, chooseSetFile, saveAs, writeTo } from './save.mjs';
import { $, download, prepareRows, say, showListing, showSaid } from './screens.mjs';

// What is open: the file's own name, the name it has for the program (the set file's extension
// is .SET), its size, its listing, whether it has changed since it was opened or saved, and the
// handle to write it back through, where the browser gave one. The file itself (as chosen, or
// the bytes of the last change) is held by runs.mjs, which lends it to each run.
const state = { name: '', setName: '', size: 0, listing: null, changed: false, handle: null };
const setArg = () => (state.setName.startsWith('-') ? './' : '') + state.setName;

function programName(name) {
  if (/\.set$/i.test(name)) return name;
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) + '.SET';
}

// The state line of the open file: what it is, whether it has changed, what to do next; `did`
// first, what the last action did.
function sayOpen(did = '') {
  const f = fileState(state.name, state.listing, state.size);
  const lead = did ? `${did} ` : '';
  const keep = canWrite() ? (state.handle ? '"Save in place"' : '"Save as a new file"') : '"Download the set file"';
  if (state.changed) say('changed', `${lead}${f.text} Changed and not yet saved: ${keep} keeps it.`);
  else say('loaded', `${lead}${f.text} ${f.next}`);
  $('state').dataset.file = f.kind;
}

// A list of names for a message, the first few of a long one.
const some = (names, most = 12) => names.length <= most ? names.join(', ')
  : `${names.slice(0, most).join(', ')} and ${names.length - most} more`;
const lines = (text) => text.split('\n').map((l) => l.trim()).filter((l) => l);
// The program's failure lines, without its name in front.
const failures = (result) => lines(result.err).map((l) => l.replace(/^vordant: /, ''));

const listArgs = () => ['--list', '--json', setArg()];
// The listing shown: `given`, as a change's request brought it, or from a run of its own.
async function list(again = false, given = null) {
  const result = given || await look(listArgs());
  const listing = result.status === null ? null : readListing(result.out);
  if (!listing) {
    $('view').hidden = true;
    showSaid('The listing', result, 'the set file is not sound');
    say('error', `${state.name} cannot be shown: ${(result.err || result.out).trim()} ` +
                 'Open another set file.');
    return false;
  }
  state.listing = listing;
  state.size = result.size;
  if (performance.getEntriesByName('vordant-open', 'mark').length) performance.measure('vordant-listed', 'vordant-open');
  showListing(state.name, state.listing, again);
  if (state.size > 0) renderMap(state.listing, state.size);
  $('map').hidden = state.size === 0;  // a file of no bytes has no map
  sayOpen();
  showSaving();
  return true;
}

// The ways of keeping the set file that this browser has: in place, where the page holds the
// file's handle, and as a new file, where it may write files; a download everywhere.
function showSaving() {
  $('save').hidden = !(canWrite() && state.handle);
  $('save').textContent = state.handle ? `Save in place (${state.handle.name})` : 'Save the set file';
  $('save-as').hidden = !canWrite();
}

// The entries' rows that the map's part at hand covers, marked; and the reverse, a row pointed at
// or focused marks its body on the map.
let pointed = [];
function markRows(positions) {
  for (const row of pointed) row.classList.remove('pointed');
  const rows = $('entries').tBodies[0].rows;
  pointed = positions.map((k) => rows[k]).filter(Boolean);
  for (const row of pointed) row.classList.add('pointed');
}
wireMap({ onPoint: markRows });
wireGrid($('entries'));
for (const type of ['focusin', 'mouseover']) {
  $('entries').tBodies[0].addEventListener(type, (event) => {
    const row = event.target.closest('tr');
    if (row && !row.classList.contains('pointed')) pointEntry(row.sectionRowIndex);
  });
}
$('skip').addEventListener('click', (event) => {
  event.preventDefault();
  const cell = $('entries').tBodies[0].querySelector('[tabindex="0"]');
  if ($('view').hidden || !cell) $('open-file').focus();
  else cell.focus();
});

const shortOf = (i) => state.listing.entries.find((e) => e.index === i)?.short.trim() || `entry ${i}`;

$('entries').tBodies[0].addEventListener('click', (event) => {
  const button = event.target.closest('button[data-name]');
  const index = button && Number(button.closest('tr').dataset.index);
  if (button && !running) busy(`Taking out ${shortOf(index)}`, () => extract([index]));
});

// Drivers out: the entries of `indexes`, or every one (null) in a zip.
async function extract(indexes) {
  const every = indexes === null;
  const result = await extractDrivers(every ? ['--extract', setArg()] : selecting('--extract', setArg(), indexes), every);
  const title = every ? 'Taking out every driver' : `Taking out ${some(indexes.map(shortOf))}`;
  showSaid(title, result, 'not every driver asked for was written');
  const zipName = `${state.setName.replace(/\.set$/i, '')}-drivers.zip`;
  if (every && result.archive) download(zipName, result.archive);
  else for (const f of result.files || []) download(f.name, f.blob);
  const wanted = every ? state.listing.entries.length : indexes.length;
  const written = result.names;
  const not = failures(result);
  const where = every ? ` in ${zipName}` : '';
  if (result.status === 0) {
    sayOpen(`Took out ${written.length === 1 ? 'the driver' : `all ${written.length} drivers`}${where}: ${some(written)}.`);
  } else if (written.length) {
    say('error', `Took out ${written.length} of the ${wanted} ${wanted === 1 ? 'driver' : 'drivers'}${where}: ${some(written)}. ` +
                 `Not taken out: ${some(not, 6)}. Those drivers cannot be had from this file as it is.`);
  } else {
    say('error', `No driver was taken out${not.length ? `: ${some(not, 6)}` : ''}. ` +
                 'The file as it is holds no driver that the program can write.');
  }
}

// A change: a run on the set file that may write it anew. What it wrote becomes what is open.
// `nothing` is what status 1 means for it.
async function change(title, args, nothing, drivers = {}, input = '') {
  const result = await changeSet(args, input, drivers, listArgs());
  showSaid(title, result, nothing);
  if (result.changed) state.changed = true;
  if (!(await list(true, result.listed))) return;
  const out = lines(result.out);
  if (result.changed) {
    // What it did: the lines of --add and --delete, or the meaning of an update's status.
    const did = args[0].startsWith('--') ? `${out.join('; ')}.` : `${title}: done.`;
    sayOpen(did.charAt(0).toUpperCase() + did.slice(1));
  } else if (result.status === 0 || result.status === 255) {
    sayOpen(`${title}: the set file needed no change: ${out.length ? out[out.length - 1] : 'the program said nothing'}`);
  } else {
    // The reason: the first line on standard error, else the last one printed.
    const errors = failures(result);
    const reason = errors.length ? errors[0] : out.length ? out[out.length - 1] : 'the program failed';
    say('error', `Nothing was changed (${nothing}): ${reason} ` +
                 '(all it said is below). Try other drivers or another release, or open another set file.');
  }
}

async function open(file, handle = null) {
  if (state.changed && !confirm(`${state.name} has changed and is not saved. Open ${file.name} all the same?`)) return;
  performance.mark('vordant-open');
  say('loaded', `Opening ${file.name}...`);
  state.name = file.name;
  state.setName = programName(file.name);
  state.changed = false;
  state.handle = handle;
  $('said').hidden = true;
  openSet(state.setName, file);
  await list();
  performance.measure('vordant-open', 'vordant-open');  // the benchmark's measure: opened and shown
}

// An action, with the controls off while it runs; one that takes more than half a second says
// so, and what the worker is doing, until it ends. Its time and where it went are measured.
let running = false;
async function busy(title, action) {
  const focusBack = holdFocus($('entries'), $('state'));
  // The controls off, but not the table's own: its rows' buttons and tick boxes are some 1,600 on a
  // large set file, and turning each off and on again has the page lay out and paint it all twice.
  // A click in the table while an action runs is let go by.
  const buttons = [...document.querySelectorAll('button, input, select')].filter((b) => !b.closest('#entries'));
  running = true;
  buttons.forEach((b) => { b.disabled = true; });
  const start = performance.now();
  takeTally();
  const progress = () => say('busy', `${title}: ${phase() || 'working'}... ${((performance.now() - start) / 1000).toFixed(1)} s`);
  let ticking = null;
  const waiting = setTimeout(() => { progress(); ticking = setInterval(progress, 250); }, 500);
  try {
    await action();
  } catch (e) {
    say('error', `Something went wrong: ${e.message || e}. The file open is as it was; open it again to go on.`);
  } finally {
    clearTimeout(waiting);
    clearInterval(ticking);
    buttons.forEach((b) => { b.disabled = false; });
    running = false;
    focusBack();
    performance.measure('vordant-action', { start, end: performance.now(), detail: { title, phases: takeTally() } });
  }
}

// Where the browser gives the page a file it may write back, the set file is chosen so.
$('open-file').addEventListener('click', (event) => {
  if (!canReopen()) return;
  event.preventDefault();
  busy('Opening a set file', async () => {
    const chosen = await chooseSetFile();
    if (chosen) await open(chosen.file, chosen.handle);
  });
});
$('open-file').addEventListener('change', (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (file) busy(`Opening ${file.name}`, () => open(file));
});
const drop = $('drop');
drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const file = event.dataTransfer.files[0];
  const item = event.dataTransfer.items && event.dataTransfer.items[0];
  const handle = item && item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : null;
  if (file) busy(`Opening ${file.name}`, async () => open(file, (await handle) || null));
});
// The set file as it stands, in memory: a file written back is no longer the one it was read
// from, so the page and its runs go on with its bytes.
const contents = () => setFile(true);
const notSaved = (why) => say(state.changed ? 'changed' : 'loaded', `${state.name} was not saved: ${why}. Nothing was written.`);
$('save').addEventListener('click', () => busy('Saving', async () => {
  if (!(await writeTo(state.handle, await contents()))) return notSaved('the page was not let write it');
  state.changed = false;
  sayOpen(`Saved in place, in ${state.handle.name}.`);
}));
$('save-as').addEventListener('click', () => busy('Saving as a new file', async () => {
  const handle = await saveAs(state.name, await contents());
  if (!handle) return notSaved('no file was chosen to write it in');
  state.handle = handle;
  state.name = handle.name;
  state.setName = programName(handle.name);
  renameSet(state.setName);
  state.changed = false;
  sayOpen(`Saved as a new file, ${handle.name}; "Save in place" now writes there.`);
  showSaving();
}));
// The download made as soon as its Blob is written, a tenth of a second or so after the click, well
// within the time that a browser which lets a page download only on a user's gesture gives it.
$('download').addEventListener('click', () => busy('Downloading the set file', async () => {
  download(state.name, await setBlob());
  state.changed = false;
  sayOpen(`Given to your browser as a download, ${state.name}: it keeps it where it keeps downloads, ` +
          'or asks you where; if the download was cancelled, download it again.');
}));
$('extract-all').addEventListener('click', () => busy('Taking out every driver', () => extract(null)));
$('delete').addEventListener('click', () => busy('Deleting', async () => {
  const ticked = [...$('entries').querySelectorAll('input:checked')]
    .map((t) => Number(t.closest('tr').dataset.index));
  if (!ticked.length) { sayOpen('Tick the entries to delete first.'); return; }
  await change(`Deleting ${some(ticked.map(shortOf))}`, selecting('--delete', setArg(), ticked), 'nothing was removed');
}));
$('add-files').addEventListener('change', (event) => {
  const files = [...event.target.files];
  event.target.value = '';
  if (!files.length) return;
  busy(`Adding ${some(files.map((f) => f.name))}`, async () => {
    // Beside the set file under their own names, as the program names them; one that has the
    // set file's name, or its temporary file's, apart. Each with its file's modification time,
    // which its entry takes as its date, as it does from a disk.
    const apart = (n) => [state.setName.toLowerCase(), '__temp__._$_'].includes(n.toLowerCase());
    const where = (f) => (apart(f.name) ? `../drv/${f.name}` : f.name.startsWith('-') ? `./${f.name}` : f.name);
    const drivers = {};
    for (const f of files) drivers[apart(f.name) ? `../drv/${f.name}` : f.name] = { file: f, time: f.lastModified };
    await change(`Adding ${some(files.map((f) => f.name))}`, ['--add', setArg(), ...files.map(where)], 'nothing was added', drivers);
  });
});
$('update').addEventListener('click', () => {
  const title = `Updating for Release ${$('release').value.slice(1)}`;
  busy(title, () => change(title, [setArg(), $('release').value, '/V'], 'nothing was changed', {}, '\r'));
});
$('remove').addEventListener('click', () => busy('Removing the manager', () =>
  change('Removing the manager', [setArg(), '/D', '/V'], 'no manager was found, or none was removed', {}, '\r')));
$('check').addEventListener('click', () => busy('Checking the manager', async () => {
  showSaid('Checking the manager', await look([setArg(), '/C', '/V']), 'no manager was found, or the set file could not be read');
}));
// The module starts with the page, in the worker: compiled, and run once on a set file of its
// own as large as a listing gets, so that the code of a listing is ready, and fast, before a set
// file is chosen. The page's own code of a listing is made ready on what that run printed, its
// entries given bodies back to back: read, rows made and its map worked out a few
// times, a task each. Code that has not run yet runs several times slower (the map's pieces of a
// large set file took 7 to 12 ms the first time, 1 ms once it had run).
performance.mark('vordant-module');
warm().then(async ({ out }) => {
  const listing = readListing(out);
  const from = reach(listing.entries.length);
  listing.entries.forEach((e, k) => { e.drvaddr = from + 64 * k; e.body = 64; });
  for (let k = 0; k < 6; ++k) {
    prepareMap(listing, from + 64 * listing.entries.length);
    prepareRows(listing.entries.slice(0, 100));
    await new Promise((next) => setTimeout(next));
  }
  performance.measure('vordant-module', 'vordant-module');
});

window.addEventListener('beforeunload', (event) => {
  if (state.changed) event.preventDefault();
});
