// make bench-web: the page opening and listing the largest set file (818 entries, 54 MB), from
// the file input to the table shown, against the native --list of the same file; the module's
// start (compiled and run once as the page loads) apart. Usage: node bench.mjs PAGE_DIR VORDANT MKSET OUT_DIR
import { execFileSync, spawnSync } from 'node:child_process';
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
const rounds = 7;
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const nativeTimes = [];
for (let i = 0; i < rounds; ++i) {
  const start = process.hrtime.bigint();
  spawnSync(vordant, ['--list', 'LARGEST.SET'], { cwd: dir, stdio: 'ignore' });
  nativeTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
}

const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                                         args: ['--no-sandbox', '--disable-gpu'] });
const pageTimes = [], moduleTimes = [], listedTimes = [], wholeTimes = [];
for (let i = 0; i < rounds; ++i) {
  const page = await browser.newPage();
  await page.goto(`file://${pageDir}/index.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => performance.getEntriesByName('vordant-module', 'measure').length > 0);
  await (await page.$('#open-file')).uploadFile(set);
  await page.waitForFunction(() => performance.getEntriesByName('vordant-open', 'measure').length > 0, { timeout: 60000 });
  const [open, start, listed] = await page.evaluate(() => ['vordant-open', 'vordant-module', 'vordant-listed']
    .map((n) => performance.getEntriesByName(n, 'measure')[0].duration));
  await page.waitForFunction(() => document.getElementById('entries').dataset.complete === 'yes');
  const whole = await page.evaluate(() => performance.getEntriesByName('vordant-table', 'measure')[0].duration);
  listedTimes.push(listed);
  wholeTimes.push(whole);
  const rows = await page.$$eval('#entries tbody tr', (r) => r.length);
  if (rows !== 818) console.log(`the page shows ${rows} entries, not 818`);
  pageTimes.push(open);
  moduleTimes.push(start);
  await page.close();
}
await browser.close();

const n = median(nativeTimes), p = median(pageTimes), m = median(moduleTimes);
console.log(`| the largest set file (818 entries, ${(fs.statSync(set).size / 1e6).toFixed(1)} MB) | ms, median of ${rounds} |`);
console.log('|---|---|');
console.log(`| native vordant --list, the process from start to end | ${n.toFixed(1)} |`);
console.log(`| the page: from the file chosen to its table, findings and map shown (the first ${60} rows) | ${p.toFixed(1)} |`);
console.log(`| of which the run of --list and the reading of its lines | ${median(listedTimes).toFixed(1)} |`);
console.log(`| the page: from the file chosen to the whole table, 818 rows, in the page | ${median(wholeTimes).toFixed(1)} |`);
console.log(`| the module's start, with the page: compiled and run once | ${m.toFixed(1)} |`);
console.log(`\nGoal: the page within 2 × the native --list, the module's start apart: ` +
            `${p <= 2 * n ? 'met' : 'MISSED'} (${(p / n).toFixed(2)} ×).`);
