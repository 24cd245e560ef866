// make check-web: the page in headless Chromium or Firefox (BROWSER, chromium by default), opened
// from file:// and from a static server,
// driven as a user drives it, and checked against the native program on the same inputs: the
// table and the findings against --list, every download against --extract, each change against
// the native run, byte for byte; damaged and hostile files; no request after the page has loaded.
// axe-core in every state; the view's own checks in check_view.mjs. A screenshot of each state
// goes to OUT/screenshots/BROWSER.
// Usage: node check.mjs PAGE_DIR VORDANT MKSET EXAMPLES_DIR CORPUS_DIR OUT_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { BROWSERS, launch } from './browsers.mjs';
import { axeClean, checkView } from './check_view.mjs';

const [pageDir, vordant, mkset, examples, corpus, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
const kind = process.env.BROWSER || 'chromium';
if (!BROWSERS.includes(kind)) throw new Error(`BROWSER=${kind}: one of ${BROWSERS.join(' ')}`);
const shots = path.join(outDir, 'screenshots', kind);
const work = path.join(outDir, `work-${kind}`);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(shots, { recursive: true });
fs.mkdirSync(work, { recursive: true });

let failures = 0;
const fail = (what) => { failures++; console.log(`FAIL (${kind}): ${what}`); };
const expectSame = (got, want, what) => {
  const g = Buffer.isBuffer(got) ? got : Buffer.from(String(got));
  const w = Buffer.isBuffer(want) ? want : Buffer.from(String(want));
  if (!g.equals(w)) fail(`${what}\n  page:   ${JSON.stringify(String(got)).slice(0, 400)}\n  native: ${JSON.stringify(String(want)).slice(0, 400)}`);
};

// A directory of its own for each native run, the files copied in under their names.
let runs = 0;
function native(files, args, input = '') {
  const dir = path.join(work, `native-${runs++}`);
  fs.mkdirSync(dir);
  for (const f of files) {
    // Copied with its modification time: an added driver's entry takes it as its date.
    const copy = path.join(dir, path.basename(f));
    fs.copyFileSync(f, copy);
    const { atime, mtime } = fs.statSync(f);
    fs.utimesSync(copy, atime, mtime);
  }
  const r = spawnSync(vordant, args, { cwd: dir, input, encoding: 'latin1' });
  return { dir, status: r.status, out: r.stdout, err: r.stderr };
}

// The native text --list read apart from the page, which reads --list --json: its entry lines
// and the lines under them, and the columns of its heading (each word's start and end).
function nativeRows(listing) {
  const lines = listing.split('\n');
  const columns = [...lines[1].matchAll(/\S+(?: \S+)*/g)].map((m) => ({ start: m.index, end: m.index + m[0].length }));
  const rows = [], notes = [];
  for (const line of lines.slice(2)) {
    if (!line) continue;
    if (line === 'sound' || /^(not sound|finding|information): /.test(line)) notes.push(line);
    else rows.push(line);
  }
  return { rows, notes, columns };
}

// A row of the page's table laid out as the native text lays out an entry under its heading: the
// numbers ending where their column's word ends, the index marked *, every other field starting
// where its word starts; so each row can be set against the native line byte for byte.
function asText(cells, columns) {
  const right = new Set([0, 2, 3, 4]);
  let line = '';
  cells.forEach((v, k) => {
    if (k === 0) {
      const [n, mark] = v.split(' ');
      line = n.padStart(columns[0].end) + (mark === '*' ? '*' : '');
    } else {
      line = right.has(k) ? line.padEnd(columns[k].end - v.length) + v : line.padEnd(columns[k].start) + v;
    }
  });
  return line.trimEnd();
}

// A set file of the test's own: a copy of the example whose first two short names are hostile.
function hostileSet() {
  const bytes = fs.readFileSync(path.join(examples, 'TABULON.SET'));
  bytes.write('CON     ', 4 + 0, 'latin1');
  bytes.write('A/B:C*  ', 4 + 80, 'latin1');
  const file = path.join(work, 'HOSTILE.SET');
  fs.writeFileSync(file, bytes);
  return file;
}

const { browser, downloaded } = await launch(kind, work, fail);
const downloads = path.join(work, 'downloads');

const page = await browser.newPage();
await page.setViewport({ width: 1200, height: 900 });
const errors = [], requests = [];
page.on('pageerror', (e) => errors.push(String(e)));
page.on('request', (r) => requests.push(r.url()));

async function settle() {
  await page.waitForFunction(() => {
    const s = document.getElementById('state');
    return !s.textContent.startsWith('Opening') && ![...document.querySelectorAll('button')].some((b) => b.disabled) &&
      document.getElementById('entries').dataset.complete !== 'no';
  }, { timeout: 30000 });
}
const stateOf = () => page.$eval('#state', (e) => ({ kind: e.dataset.state, text: e.textContent }));
const said = () => page.$eval('#said', (e) => e.hidden ? '' : document.getElementById('said-text').textContent);

// Files given to an input of the page. The browser tells the page of them in an event of its own,
// which may come after the upload returns: the state line is marked first, and the page's own
// state line (set by every action as it ends) must replace the mark before the page is taken to
// have settled, so that a slow machine never sees the page before the action began.
async function upload(selector, file) {
  await page.$eval('#state', (e) => { e.dataset.state = 'given'; });
  await (await page.$(selector)).uploadFile(file);
  await page.waitForFunction(() => document.getElementById('state').dataset.state !== 'given', { timeout: 30000 });
}

async function openFile(file) {
  await upload('#open-file', file);
  await settle();
}

// The map's parts as the keyboard reaches them: the map focused, then Home and every arrow
// step, each named to a screen reader by the slider's value text; then one named on hover. Of a
// map of more parts than `most`, the first `most` and the last (End).
async function mapParts(most = 200) {
  await page.focus('#map');
  await page.keyboard.press('Home');
  const last = Number(await page.$eval('#map', (m) => m.getAttribute('aria-valuemax')));
  const texts = [];
  for (let i = 0; i <= Math.min(last, most); ++i) {
    texts.push(await page.$eval('#map', (m) => m.getAttribute('aria-valuetext')));
    if (i < last) await page.keyboard.press(i + 1 < most ? 'ArrowRight' : 'End');
  }
  const box = await (await page.$('#map')).boundingBox();
  await page.mouse.move(box.x + box.width - 2, box.y + box.height / 2);
  const hovered = await page.$eval('#map-note', (n) => n.textContent);
  if (!texts.includes(hovered)) fail(`the map on hover names "${hovered}", no part of it`);
  return texts;
}

async function shot(name, fullPage = true) {
  await page.screenshot({ path: path.join(shots, `${name}.png`), fullPage });
}

// --- From file://: the empty page, then each set file shown as --list shows it.
await page.goto(`file://${pageDir}/index.html`, { waitUntil: 'load' });
const afterLoad = requests.length;
if ((await stateOf()).kind !== 'empty') fail('the page does not start empty');
await shot('empty');
await axeClean(page, 'the empty page', fail);
page.on('dialog', (d) => d.accept());

execFileSync(mkset, ['typical', path.join(work, 'TYPICAL.SET')]);
const largest = path.join(work, 'LARGEST.SET');  // 818 entries, 54 MB
execFileSync(mkset, ['largest', largest]);
const listed = [path.join(examples, 'TABULON.SET'), path.join(work, 'TYPICAL.SET'), hostileSet(), largest,
                ...['count-7fff', 'truncated', 'two-quildor', 'addr-minus-1', 'addr-near-2-31', 'drvsize-63',
                    'out-of-order-gaps', 'empty', 'header-only', 'negative-count', 'count-819']
                  .map((n) => path.join(corpus, n)),
                path.join(pageDir, 'index.html')];  // a file that is no set file at all
for (const file of listed) {
  await openFile(file);
  const name = path.basename(file);
  const setName = /\.set$/i.test(name) ? name : `${name}.SET`;
  const copy = path.join(work, setName);
  if (copy !== file) fs.copyFileSync(file, copy);
  const want = nativeRows(native([copy], ['--list', setName]).out);
  const rows = (await page.$$eval('#entries tbody tr', (trs) => trs.map((tr) => [...tr.cells].slice(0, 10).map((c) => c.textContent))))
    .map((cells) => asText(cells, want.columns));
  const notes = await page.$$eval('#findings li', (lis) => lis.map((li) => li.textContent).filter((t) => t));
  expectSame(rows.join('\n'), want.rows.join('\n'), `${name}: the table`);
  expectSame(notes.join('\n'), want.notes.join('\n'), `${name}: the findings`);
  const s = await stateOf();
  if (s.kind !== 'loaded') fail(`${name}: the state is ${s.kind}: ${s.text}`);
  const parts = await mapParts();
  if (!parts.length || parts.some((p) => !/^bytes -?\d+ to -?\d+: ./.test(p))) fail(`${name}: the map's parts: ${parts.join('; ')}`);
  if (name === 'TABULON.SET')
    expectSame(parts.join('\n'), ['bytes 0 to 3: the header (version word and entry count)', 'bytes 4 to 403: the directory, 5 entries',
      'bytes 404 to 1603: the body of entry 0, SCREEN', 'bytes 1604 to 4003: the body of entry 1, PRINTER',
      'bytes 4004 to 13003: the body of entry 2, QUILDOR', 'bytes 13004 to 13803: the body of entry 3, PLOTTER',
      'bytes 13804 to 14103: the body of entry 4, MOUSE'].join('\n'), 'the map of the example');
  if (name === 'two-quildor') await shot('findings');
  await axeClean(page, `${name} open`, fail);
  if (name === 'addr-near-2-31' && !parts.some((p) => p.includes('past the end')))
    fail(`${name}: the map shows no body past the end`);
}

// --- Drivers out: every one in a zip, one by one, against --extract; the hostile names too.
for (const file of [path.join(examples, 'TABULON.SET'), path.join(work, 'HOSTILE.SET')]) {
  await openFile(file);
  const want = native([file], ['--extract', path.basename(file)]);
  const wanted = fs.readdirSync(want.dir).filter((n) => n !== path.basename(file)).sort();
  const [archive] = await downloaded(1, () => page.click('#extract-all'));
  await settle();
  const unpacked = path.join(work, `unzip-${path.basename(file)}`);
  execFileSync('unzip', ['-q', '-o', '-d', unpacked, path.join(downloads, archive.name)]);
  expectSame(fs.readdirSync(unpacked).sort().join(' '), wanted.join(' '), `${path.basename(file)}: the names in the zip`);
  for (const n of wanted) {
    expectSame(fs.readFileSync(path.join(unpacked, n)), fs.readFileSync(path.join(want.dir, n)), `${n} in the zip`);
    const time = fs.statSync(path.join(want.dir, n)).mtime;
    const zipped = fs.statSync(path.join(unpacked, n)).mtime;
    if (Math.abs(time - zipped) > 2000) fail(`${n}: dated ${zipped.toISOString()} in the zip, ${time.toISOString()} by --extract`);
  }
}
await (await import('./check_files.mjs')).checkFiles({ page, openFile, settle, stateOf, downloaded, native, work, corpus, examples, fail, expectSame });
await openFile(path.join(examples, 'TABULON.SET'));
const nativeOut = native([path.join(examples, 'TABULON.SET')], ['--extract', 'TABULON.SET']);
const [one] = await downloaded(1, async () => {
  const buttons = await page.$$('#entries tbody button');
  await buttons[1].click();
});
await settle();
expectSame(one.name, 'PRINTER.DRV', 'the name of one driver');
expectSame(one.bytes, fs.readFileSync(path.join(nativeOut.dir, 'PRINTER.DRV')), 'PRINTER.DRV');

// --- Changes, each saved and set against the native run on the same file: a deletion, an
// addition, an update and a removal in turn.
async function saved() {
  const [f] = await downloaded(1, () => page.click('#download'));
  expectSame(f.name, 'TABULON.SET', 'the name of the saved set file');
  const s = await stateOf();
  if (!s.text.includes('as a download') || /\bsaved\b/i.test(s.text)) fail(`a download is told as: ${s.text}`);
  return f.bytes;
}
// The table as it stands, each row laid out as the native text of `setFile` lays out its line,
// beside that text; and the rows' elements, each marked with the entry it showed.
const tableText = async (setFile) => {
  const want = nativeRows(native([setFile], ['--list', path.basename(setFile)]).out);
  const rows = (await page.$$eval('#entries tbody tr', (trs) => trs.map((tr) => [...tr.cells].slice(0, 10).map((c) => c.textContent))))
    .map((cells) => asText(cells, want.columns));
  return [rows.join('\n'), want.rows.join('\n')];
};
const markRows = () => page.$$eval('#entries tbody tr', (trs) => trs.forEach((tr) => { tr.shown = tr.cells[1].textContent.trim(); }));
const rowMarks = () => page.$$eval('#entries tbody tr', (trs) => trs.map((tr) => tr.shown || 'new').join(' '));
let current = path.join(examples, 'TABULON.SET');
async function step(what, action, args, extra = [], input = '', kept = null) {
  await markRows();
  await action();
  await settle();
  const s = await stateOf();
  if (s.kind !== 'changed') fail(`${what}: the state is ${s.kind}: ${s.text}`);
  if (what === 'deletion') {
    await shot('changed');
    await axeClean(page, 'changed', fail);
  }
  const want = native([current, ...extra], args, input);
  const file = path.join(want.dir, 'TABULON.SET');
  // The rows of the entries still there are kept, and brought up to their entries (their index
  // and their body's place move): the table is the program's listing of the new set file.
  const [shown, listed] = await tableText(file);
  expectSame(shown, listed, `${what}: the table after it`);
  if (kept) expectSame(await rowMarks(), kept, `${what}: the rows kept`);
  const bytes = await saved();
  expectSame(bytes, fs.readFileSync(file), `${what}: the saved set file`);
  if ((await stateOf()).kind !== 'loaded') fail(`${what}: saving does not end the changed state`);
  current = file;
}
const printer = path.join(nativeOut.dir, 'PRINTER.DRV');
await step('deletion', async () => {
  await page.click('#entries tbody tr:nth-child(2) input[type=checkbox]');
  await page.click('#delete');
}, ['--delete', 'TABULON.SET', 'PRINTER'], [], '', 'SCREEN QUILDOR PLOTTER MOUSE');
// The driver is dated as its entry was (1993-01-01 12:00:00), not now: the added entry takes
// the file's date, so a page that dated it otherwise would differ from the native run.
await step('addition', async () => {
  await upload('#add-files', printer);
}, ['--add', 'TABULON.SET', 'PRINTER.DRV'], [printer], '', 'SCREEN QUILDOR PLOTTER MOUSE new');
await step('update', async () => {
  await page.select('#release', '/2.2');
  await page.click('#update');
}, ['TABULON.SET', '/2.2', '/V'], [], '\r');
await step('removal', () => page.click('#remove'), ['TABULON.SET', '/D', '/V'], [], '\r');

// What the program said on the page: the check's /V text as the native run prints it.
await openFile(path.join(examples, 'TABULON.SET'));
await page.click('#check');
await settle();
expectSame(await said(), native([path.join(examples, 'TABULON.SET')], ['TABULON.SET', '/C', '/V']).out, 'the check\'s text');
if (!(await page.$eval('#said-status', (e) => e.textContent)).includes('status 11')) fail('the check\'s status is not shown');

// A refusal: a file that is no driver changes nothing, and the page says what to do.
fs.writeFileSync(path.join(work, 'BAD.DRV'), 'not a driver');
await upload('#add-files', path.join(work, 'BAD.DRV'));
await settle();
const refused = await stateOf();
if (refused.kind !== 'error' || !refused.text.includes('Nothing was changed')) fail(`a refused addition: ${refused.kind}: ${refused.text}`);
expectSame(await said(), native([path.join(examples, 'TABULON.SET'), path.join(work, 'BAD.DRV')], ['--add', 'TABULON.SET', 'BAD.DRV']).err,
           'the refusal\'s text');
await shot('error');
await axeClean(page, 'a refused addition', fail);

// --- Dropped on the page, a set file opens as when it is chosen.
await page.evaluate(async (bytes) => {
  const data = new DataTransfer();
  data.items.add(new File([new Uint8Array(bytes)], 'DROPPED.SET'));
  document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
}, [...fs.readFileSync(path.join(examples, 'TABULON.SET'))]);
await settle();
if (!(await stateOf()).text.startsWith('DROPPED.SET: 5 entries')) fail(`a dropped set file: ${(await stateOf()).text}`);

// --- By keyboard alone: Tab reaches the check, Enter runs it.
await page.focus('#open-file');
let reached = false;
for (let i = 0; i < 200 && !reached; ++i) {
  await page.keyboard.press('Tab');
  reached = await page.evaluate(() => document.activeElement && document.activeElement.id === 'check');
}
if (!reached) fail('Tab does not reach the check');
await page.keyboard.press('Enter');
await settle();
if (!(await page.$eval('#said-status', (e) => e.textContent)).startsWith('Checking the manager: status 11')) fail('Enter on the check does not run it');

// --- Every control has a name that a screen reader announces (the accessibility tree is read
// through the DevTools protocol; in Firefox, axe-core's rules of names stand for it).
if (kind === 'chromium') {
  const unnamed = [];
  (function walk(node) {
    if (['button', 'checkbox', 'combobox', 'slider', 'textbox'].includes(node.role) && !node.name) unnamed.push(node.role);
    (node.children || []).forEach(walk);
  })(await page.accessibility.snapshot({ interestingOnly: false }));
  if (unnamed.length) fail(`controls without a name: ${unnamed.join(' ')}`);
}

// --- Nothing goes out: no request after the page loaded but its downloads' own blob URLs and
// the data: URLs that a browser reads within itself (Firefox its fonts).
const away = (urls) => urls.filter((u) => !u.startsWith('blob:') && !u.startsWith('data:'));
const out = away(requests.slice(afterLoad));
if (out.length) fail(`requests after the page loaded: ${out.join(' ')}`);
if (errors.length) fail(`errors on the page: ${errors.join('; ')}`);

// --- From a static server: the same page opens a set file.
const server = http.createServer((req, res) => {
  const file = path.join(pageDir, req.url === '/' ? 'index.html' : path.normalize(req.url));
  if (!file.startsWith(pageDir) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { 'Content-Type': file.endsWith('.html') ? 'text/html' : 'text/javascript' });
  res.end(fs.readFileSync(file));
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
requests.length = 0;
await page.goto(`http://127.0.0.1:${server.address().port}/index.html`, { waitUntil: 'load' });
const served = requests.length;
await openFile(path.join(examples, 'TABULON.SET'));
await shot('loaded');
await axeClean(page, 'from a static server', fail);
if ((await stateOf()).kind !== 'loaded') fail('from a static server, the set file does not open');
if (away(requests.slice(served)).length) fail(`requests after the served page loaded: ${away(requests.slice(served)).join(' ')}`);
server.close();

// --- At 200 % zoom (a window of 1200 pixels, 600 wide in CSS pixels) and at a phone's width,
// the page is no wider than the window: the table scrolls inside its own box.
for (const [name, width, scale] of [['zoom-200', 600, 2], ['phone', 390, 3]]) {
  await page.setViewport({ width, height: 900, deviceScaleFactor: scale });
  await shot(name);
  await axeClean(page, name, fail);
  if (await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1))
    fail(`at ${name} the page is wider than the window`);
}

// --- The view: the map and the table, the grid, the focus, a phone, saving.
const seen = errors.length;
await checkView({ page, fail, settle, stateOf, openFile, shot, native, downloaded, examples, largest, pageDir });
if (errors.length > seen) fail(`errors on the page: ${errors.slice(seen).join('; ')}`);

await browser.close();
console.log(failures ? `${failures} checks failed in ${kind}` : `the page: every check passed in ${kind}`);
process.exit(failures ? 1 : 0);
