// The page's code. Each thing a user does is one run of the program, in an instance of its own
// on a file system in memory that holds the set file and what the run needs; what the run prints
// is shown, and what it writes is taken back. Nothing leaves the page. This module holds what is
// open and the actions on it, and wires them to the page.
import { blankSet, directoryImage, isListing, MOST_ENTRIES, parseListing } from './listing.mjs';
import { holdFocus, wireGrid } from './grid.mjs';
import { pointEntry, renderMap, wireMap } from './map.mjs';
import { filesIn, programModule, run } from './runs.mjs';
import { canReopen, canWrite, chooseSetFile, saveAs, writeTo } from './save.mjs';
import { $, download, say, sayOpen, showListing, showSaid } from './screens.mjs';
import { zip } from './zip.mjs';

// What is open: the file's own name, the name it has for the program (the set file's extension
// is .SET), the file, its bytes once a run needs them all, its listing, and whether it has
// changed since it was opened or saved; and the handle to write it back through, where the
// browser gave one.
const state = { name: '', setName: '', file: null, bytes: null, listing: null, changed: false, handle: null };
const setPath = () => '/set/' + state.setName;
const setArg = () => (state.setName.startsWith('-') ? './' : '') + state.setName;
async function setFiles() {
  if (!state.bytes) state.bytes = new Uint8Array(await state.file.arrayBuffer());
  return { [setPath()]: state.bytes };
}

// What a listing reads: the header and the directory, unless the whole file is at hand.
async function directoryOnly() {
  if (state.bytes) return { [setPath()]: state.bytes };
  return { [setPath()]: await directoryImage(state.file) };
}

function programName(name) {
  if (/\.set$/i.test(name)) return name;
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) + '.SET';
}

async function list() {
  const result = await run({ files: await directoryOnly(), args: ['--list', setArg()] });
  if (result.status === null || !isListing(result.out)) {
    $('view').hidden = true;
    showSaid('The listing', result);
    say('error', `${state.name} cannot be shown: ${(result.err || result.out).trim()} ` +
                 'Open another set file.');
    return false;
  }
  state.listing = parseListing(result.out);
  if (performance.getEntriesByName('vordant-open', 'mark').length) performance.measure('vordant-listed', 'vordant-open');
  showListing(state.name, state.listing);
  renderMap(state.listing, state.file.size);
  sayOpen(state.name, state.listing, state.changed);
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

$('entries').tBodies[0].addEventListener('click', (event) => {
  const button = event.target.closest('button[data-name]');
  if (button) busy(() => extract([button.dataset.name]));
});

async function extract(names) {
  const result = await run({ files: await setFiles(), cwd: '/out', args: ['--extract', `../set/${state.setName}`, ...names],
                             collect: filesIn('/out') });
  showSaid(names.length ? `Taking out ${names.join(' ')}` : 'Taking out every driver', result);
  const written = result.taken || [];
  if (names.length) {
    for (const f of written) download(f.name, f.bytes);
  } else if (written.length) {
    download(`${state.setName.replace(/\.set$/i, '')}-drivers.zip`, zip(written), 'application/zip');
  }
}

// A change: a run on the set file that writes it anew. What it wrote becomes what is open.
async function change(title, args, extraFiles = {}, input = '', times = {}) {
  const result = await run({ files: { ...(await setFiles()), ...extraFiles }, times, args, input,
                             collect: (fs) => fs.readFile(setPath()) });
  showSaid(title, result);
  const changed = result.taken && !same(result.taken, state.bytes);
  if (changed) {
    state.bytes = result.taken;
    state.file = new Blob([result.taken]);
    state.changed = true;
  }
  if (!(await list())) return;
  if (!changed && result.status !== 0) {
    // The reason: the first line on standard error, else the last one printed.
    const errors = result.err.split('\n').filter((l) => l.trim());
    const printed = result.out.split('\n').filter((l) => l.trim());
    const reason = errors.length ? errors[0] : printed.length ? printed[printed.length - 1] : 'the program failed';
    say('error', `Nothing was changed: ${reason.trim()} ` +
                 '(all it said is below). Try other drivers or another release, or open another set file.');
  }
}

const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

async function open(file, handle = null) {
  if (state.changed && !confirm(`${state.name} has changed and is not saved. Open ${file.name} all the same?`)) return;
  performance.mark('vordant-open');
  say('loaded', `Opening ${file.name}...`);
  state.name = file.name;
  state.setName = programName(file.name);
  state.file = file;
  state.bytes = null;
  state.changed = false;
  state.handle = handle;
  $('said').hidden = true;
  await list();
  performance.measure('vordant-open', 'vordant-open');  // the benchmark's measure: opened and shown
}

async function busy(action) {
  const focusBack = holdFocus($('entries'), $('state'));
  const buttons = [...document.querySelectorAll('button, input, select')];
  buttons.forEach((b) => { b.disabled = true; });
  try {
    await action();
  } catch (e) {
    say('error', `Something went wrong: ${e}. The file open is as it was; open it again to go on.`);
  } finally {
    buttons.forEach((b) => { b.disabled = false; });
    focusBack();
  }
}

// Where the browser gives the page a file it may write back, the set file is chosen so.
$('open-file').addEventListener('click', (event) => {
  if (!canReopen()) return;
  event.preventDefault();
  busy(async () => {
    const chosen = await chooseSetFile();
    if (chosen) await open(chosen.file, chosen.handle);
  });
});
$('open-file').addEventListener('change', (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (file) busy(() => open(file));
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
  if (file) busy(async () => open(file, (await handle) || null));
});
// The set file as it stands, in memory: a file written back is no longer the one it was read from.
async function contents() {
  if (!state.bytes) state.bytes = new Uint8Array(await state.file.arrayBuffer());
  state.file = new Blob([state.bytes]);
  return state.file;
}
const notSaved = (why) => say(state.changed ? 'changed' : 'loaded', `${state.name} was not saved: ${why}. Nothing was written.`);
$('save').addEventListener('click', () => busy(async () => {
  if (!(await writeTo(state.handle, await contents()))) return notSaved('the page was not let write it');
  state.changed = false;
  sayOpen(state.name, state.listing, false, `Saved in place, in ${state.handle.name}.`);
}));
$('save-as').addEventListener('click', () => busy(async () => {
  const handle = await saveAs(state.name, await contents());
  if (!handle) return notSaved('no file was chosen to write it in');
  state.handle = handle;
  state.name = handle.name;
  state.setName = programName(handle.name);
  state.changed = false;
  sayOpen(state.name, state.listing, false, `Saved as a new file, ${handle.name}; "Save in place" now writes there.`);
  showSaving();
}));
$('download').addEventListener('click', () => {
  download(state.name, state.file);
  state.changed = false;
  sayOpen(state.name, state.listing, false, `Given to your browser as a download, ${state.name}: it keeps it where ` +
          'it keeps downloads, or asks you where; if the download was cancelled, download it again.');
});
$('extract-all').addEventListener('click', () => busy(() => extract([])));
$('delete').addEventListener('click', () => busy(async () => {
  const names = [...$('entries').querySelectorAll('input:checked')].map((t) => t.value);
  if (!names.length) { say(state.changed ? 'changed' : 'loaded', 'Tick the entries to delete first.'); return; }
  await change(`Deleting ${names.join(' ')}`, ['--delete', setArg(), ...names]);
}));
$('add-files').addEventListener('change', (event) => {
  const files = [...event.target.files];
  event.target.value = '';
  if (!files.length) return;
  busy(async () => {
    // Beside the set file under their own names, as the program names them; one that has the
    // set file's name, or its temporary file's, apart.
    const apart = (n) => [state.setName.toLowerCase(), '__temp__._$_'].includes(n.toLowerCase());
    const where = (f) => (apart(f.name) ? `../drv/${f.name}` : f.name.startsWith('-') ? `./${f.name}` : f.name);
    // Each with its file's modification time, which its entry takes as its date, as it does
    // from a disk.
    const drivers = {}, times = {};
    for (const f of files) {
      const path = (apart(f.name) ? '/drv/' : '/set/') + f.name;
      drivers[path] = new Uint8Array(await f.arrayBuffer());
      times[path] = f.lastModified;
    }
    await change(`Adding ${files.map((f) => f.name).join(' ')}`, ['--add', setArg(), ...files.map(where)], drivers,
                 '', times);
  });
});
$('update').addEventListener('click', () => busy(() =>
  change(`Updating for Release ${$('release').value.slice(1)}`, [setArg(), $('release').value, '/V'], {}, '\r')));
$('remove').addEventListener('click', () => busy(() =>
  change('Removing the manager', [setArg(), '/D', '/V'], {}, '\r')));
$('check').addEventListener('click', () => busy(async () => {
  showSaid('Checking the manager', await run({ files: await directoryOnly(), args: [setArg(), '/C', '/V'] }));
}));
// The module starts with the page: compiled, and run once on a set file of its own as large
// as a listing gets, so that the code of a listing is ready, and fast, before a set file is
// chosen.
performance.mark('vordant-module');
programModule().then(() => run({ files: { '/set/WARM.SET': blankSet(MOST_ENTRIES) }, args: ['--list', 'WARM.SET'] }))
  .then(() => performance.measure('vordant-module', 'vordant-module'));

window.addEventListener('beforeunload', (event) => {
  if (state.changed) event.preventDefault();
});
