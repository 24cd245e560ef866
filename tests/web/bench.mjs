// make bench-web: the page on the largest set file (818 entries, 54 MB) against the native program,
// in Chromium and in Firefox ESR (WEB_BROWSERS), side by side in one run, round by round: the file
// chosen to its first rows and to its whole table, then each action (every driver taken out, one
// entry deleted, one driver added, an update), each from the click to the page answerable again;
// the longest task on the page's thread during each (PerformanceObserver 'longtask' where the
// browser has it; else the longest that a timer of the page's waited past its time, a stand-in
// that both browsers have); where a goal is missed, where the time went, from the phases that the
// page's worker measures; and the page's memory, in a round of its own.
// Usage: node bench.mjs PAGE_DIR VORDANT MKSET OUT_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import { inSight, memoryOf } from './bench_memory.mjs';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.join(process.cwd(), 'package.json'));
const puppeteer = require('puppeteer-core');
const [pageDir, vordant, mkset, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
const dir = path.join(outDir, 'bench');
fs.rmSync(dir, { recursive: true, force: true });
fs.mkdirSync(dir, { recursive: true });
const set = path.join(dir, 'LARGEST.SET');
execFileSync(mkset, ['largest', set]);
const driver = path.join(dir, 'DRV00005.DRV');  // added in place of its entry
execFileSync(vordant, ['--extract', 'LARGEST.SET', 'DRV00005'], { cwd: dir });
const rounds = Number(process.env.ROUNDS || 5);  // ROUNDS=0: the memory round alone
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

// The actions, each as the native program runs it and as a user does it on the page, with its
// goal: a change within 1.5 times the native run and 50 ms.
const change = (n) => 1.5 * n + 50;
const actions = [
  { what: 'extract all', args: ['--extract', '../LARGEST.SET'], sub: 'out', goal: (n) => 2 * n + 100,
    page: (p) => inSight(p, '#extract-all') },
  { what: 'delete one', args: ['--delete', 'LARGEST.SET', 'DRV00007'], goal: change,
    page: async (p) => { await inSight(p, '#entries tbody tr:nth-child(8) input[type=checkbox]'); await inSight(p, '#delete'); } },
  { what: 'add one', args: ['--add', 'LARGEST.SET', 'DRV00005.DRV'], goal: change,
    page: async (p) => (await p.$('#add-files')).uploadFile(driver) },
  { what: 'update', args: ['LARGEST.SET', '/2.0', '/V'], input: '\r', goal: change,
    page: async (p) => { await p.select('#release', '/2.0'); await inSight(p, '#update'); } },
];

function nativeRound(round) {
  const here = path.join(dir, `native-${round}`);
  fs.mkdirSync(path.join(here, 'out'), { recursive: true });
  fs.copyFileSync(set, path.join(here, 'LARGEST.SET'));
  fs.copyFileSync(driver, path.join(here, 'DRV00005.DRV'));
  const time = (args, cwd, input = '') => {
    const start = process.hrtime.bigint();
    spawnSync(vordant, args, { cwd, input, stdio: ['pipe', 'ignore', 'ignore'] });
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  const times = { list: time(['--list', 'LARGEST.SET'], here) };
  for (const a of actions) times[a.what] = time(a.args, a.sub ? path.join(here, a.sub) : here, a.input);
  fs.rmSync(here, { recursive: true, force: true });
  return times;
}

// Each browser with a profile of its own; Chromium's downloads refused, Firefox's (which has no
// such setting) saved without a question into a directory of the bench's.
async function launch(kind) {
  if (kind === 'firefox') {
    const downloads = path.join(dir, 'downloads');
    fs.mkdirSync(downloads, { recursive: true });
    return puppeteer.launch({
      browser: 'firefox', protocol: 'webDriverBiDi', headless: true,
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr', userDataDir: path.join(dir, 'profile-firefox'),
      extraPrefsFirefox: {
        'browser.download.folderList': 2, 'browser.download.dir': downloads, 'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false, 'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.alwaysOpenPanel': false,
      },
    });
  }
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                                           args: ['--no-sandbox', '--disable-gpu', `--user-data-dir=${path.join(dir, 'profile-chromium')}`] });
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' });
  return browser;
}

// The page answerable again: no control off, the table whole, no "Opening".
const answerable = () => {
  const s = document.getElementById('state');
  return !s.textContent.startsWith('Opening') && ![...document.querySelectorAll('button')].some((b) => b.disabled) &&
    document.getElementById('entries').dataset.complete !== 'no';
};
// The longest task on the page's thread from `since` on: the browser's long tasks (of 50 ms or
// more) where it reports them, else the longest that a timer of 4 ms waited past its time, which
// is how long the thread was kept from it, give or take its 4 ms.
const longest = (since) => Math.max(0, ...window.benchTasks.filter((t) => t.startTime + t.duration >= since).map((t) => t.duration));
function observeTasks() {
  window.benchTasks = [];
  if (PerformanceObserver.supportedEntryTypes.includes('longtask')) {
    window.benchTaskKind = 'longtask';
    new PerformanceObserver((list) => window.benchTasks.push(...list.getEntries().map((e) => ({ startTime: e.startTime, duration: e.duration }))))
      .observe({ type: 'longtask', buffered: true });
    return;
  }
  window.benchTaskKind = 'timer';
  let due = performance.now() + 4;
  const tick = () => {
    const now = performance.now();
    if (now - due >= 20) window.benchTasks.push({ startTime: due, duration: now - due });
    due = now + 4;
    setTimeout(tick, 4);
  };
  setTimeout(tick, 4);
}

async function pageRound(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.evaluateOnNewDocument(observeTasks);
  await page.goto(`file://${pageDir}/index.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => performance.getEntriesByName('vordant-module', 'measure').length > 0, { timeout: 60000 });
  const times = {}, tasks = {}, phases = {};
  const openedAt = await page.evaluate(() => performance.now());
  await (await page.$('#open-file')).uploadFile(set);
  await page.waitForFunction(() => performance.getEntriesByName('vordant-open', 'measure').length > 0, { timeout: 60000 });
  await page.waitForFunction(answerable, { timeout: 60000, polling: 5 });
  [times.first, times.listed, times.whole] = await page.evaluate(() => ['vordant-open', 'vordant-listed', 'vordant-table']
    .map((n) => (performance.getEntriesByName(n, 'measure')[0] || { duration: NaN }).duration));
  times.module = await page.evaluate(() => performance.getEntriesByName('vordant-module', 'measure')[0].duration);
  tasks.open = await page.evaluate(longest, openedAt);
  tasks.kind = await page.evaluate(() => window.benchTaskKind);
  const rows = await page.$$eval('#entries tbody tr', (r) => r.length);
  if (rows !== 818) console.log(`the page shows ${rows} entries, not 818`);
  for (const a of actions) {
    const since = await page.evaluate(() => performance.now());
    await a.page(page);
    // From the click (the page's own measure of the action, where it has one) to answerable.
    await page.waitForFunction(answerable, { timeout: 120000, polling: 5 });
    const [measured, detail, end] = await page.evaluate((s) => {
      const m = performance.getEntriesByName('vordant-action', 'measure').filter((e) => e.startTime >= s).pop();
      return [m ? m.duration : null, m ? m.detail : null, performance.now()];
    }, since);
    times[a.what] = measured ?? end - since;
    tasks[a.what] = await page.evaluate(longest, since);
    phases[a.what] = detail ? detail.phases : null;
  }
  await page.close();
  return { times, tasks, phases };
}

const fixed = (v) => (Number.isFinite(v) ? v.toFixed(1) : '-');
const browsers = (process.env.WEB_BROWSERS || 'chromium firefox').split(/\s+/).filter((b) => b);
const missed = [];
for (const kind of browsers) {
  const browser = await launch(kind);
  const native = [], pages = [];
  for (let i = 0; i < rounds; ++i) {
    native.push(nativeRound(i));
    pages.push(await pageRound(browser));
  }
  const memory = await memoryOf(browser, { pageDir, set, driver, answerable });
  await browser.close();

  const mb = fs.statSync(set).size / 1e6;
  console.log(`\n## ${kind}\n`);
  if (rounds > 0) times(kind, native, pages, mb);
  memoryTable(kind, memory, mb);
}
// A goal missed fails the run, so that a script or CI can tell.
if (missed.length) {
  console.log(`\nGoals MISSED: ${missed.join('; ')} (the tables above say where the time and the memory went).`);
  process.exitCode = 1;
} else {
  console.log('\nEvery goal met.');
}

// The times of `kind`: each against its goal, the longest tasks, and where the time went.
function times(kind, native, pages, mb) {
  const n = (k) => median(native.map((r) => r[k]));
  const p = (k) => median(pages.map((r) => r.times[k]));
  const t = (k) => Math.max(...pages.map((r) => r.tasks[k]));
  const byTimer = pages[0].tasks.kind === 'timer';
  console.log(`| the largest set file (818 entries, ${mb.toFixed(1)} MB), ms, median of ${rounds} | native | page | goal | met | ` +
              `longest task on the page${byTimer ? ' (a timer\'s wait: no long tasks in this browser)' : ''} |`);
  console.log('|---|---|---|---|---|---|');
  const row = (what, native, page, goal, task) => {
    const met = page <= goal && task <= 100;
    if (!met) missed.push(`${kind}: ${what} (${fixed(page)} ms, goal ${fixed(goal)}; longest task ${fixed(task)}, goal 100)`);
    console.log(`| ${what} | ${fixed(native)} | ${fixed(page)} | ${fixed(goal)} | ${met ? 'yes' : 'NO'} | ${fixed(task)} |`);
  };
  row('open: the first rows, findings and map shown', n('list'), p('first'), 50, t('open'));
  row('open: the whole table, 818 rows', n('list'), p('whole'), 100, t('open'));
  for (const a of actions) row(a.what, n(a.what), p(a.what), a.goal(n(a.what)), t(a.what));
  console.log(`\nOf the open, the run of --list and the reading of its lines: ${fixed(p('listed'))} ms; ` +
              `the module's start, with the page, compiled and run once: ${fixed(p('module'))} ms.`);
  console.log(`The longest task on the page's thread in any round: ${fixed(Math.max(...pages.flatMap((r) => actions.map((a) => r.tasks[a.what]).concat(r.tasks.open))))} ms (goal: 100).`);

  // Where the time of each action went: the worker's phases (medians), and the rest, the page's own
  // (the table shown anew, messages between the page and its worker).
  console.log('\n| where the time went, ms (median) | read the set file | instantiate | file system | the run | read back | zip | the page and the messages |');
  console.log('|---|---|---|---|---|---|---|---|');
  for (const a of actions) {
    if (!pages.every((r) => r.phases[a.what])) continue;
    const ph = (k) => median(pages.map((r) => r.phases[a.what][k] || 0));
    const keys = ['read the set file', 'instantiate', 'file system', 'the run', 'read back', 'zip'];
    const rest = median(pages.map((r) => r.times[a.what] - keys.reduce((s, k) => s + (r.phases[a.what][k] || 0), 0)));
    console.log(`| ${a.what} | ${keys.map((k) => fixed(ph(k))).join(' | ')} | ${fixed(rest)} |`);
  }

}

// The memory: the browser's processes, all of them, over their sum with the page loaded and no
// file open; what each step leaves held (the goal), and the highest seen while it ran.
function memoryTable(kind, memory, mb) {
  const most = 3 * mb;
  console.log(`\n| the page's memory, MB over ${fixed(memory.base)} MB with no file open (all the browser's processes, PSS of what they allocated) | held after it | goal | met | highest while it ran | their code and mapped files, not counted |`);
  console.log('|---|---|---|---|---|---|');
  for (const m of memory.steps) {
    const met = m.held <= most;
    if (!met) missed.push(`${kind}: memory after ${m.what} (${fixed(m.held)} MB, goal ${fixed(most)})`);
    console.log(`| ${m.what} | ${fixed(m.held)} | ${fixed(most)} | ${met ? 'yes' : 'NO'} | ${fixed(m.peak)} | ${fixed(m.files)} |`);
  }
}
