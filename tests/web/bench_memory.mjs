// Part of make bench-web: the page's memory on the largest set file, as the system counts it. The
// measure is the sum of the proportional set sizes (PSS, /proc/PID/smaps_rollup) of the memory
// that every process of the browser allocated (anonymous and shared memory: Pss_Anon and
// Pss_Shmem), so that memory shared between two of them counts once, and a Blob kept by
// Chromium's browser process or a worker's heap counts as the page's table does; not the pages of
// the browser's code and of files it maps, which are shared with every other process that maps
// them, so that another browser starting or ending on the machine moved the sum by 60 MB and more
// (their change is shown beside). Over the same sum with the page loaded, its module ready and no
// file open (the least of three seconds). Each
// step (the file opened, every driver taken out, a deletion, an addition, an update, the set file
// downloaded) is done as a user does it; what it leaves held is read once the page is answerable
// again and has been left alone for a second, and the highest sum while it ran is sampled every
// 20 ms. The browser is never made to collect its garbage: what it has not collected counts.
import fs from 'node:fs';

// A control clicked as a user clicks it: once it is in sight and drawn (the table's rows out of
// sight are not drawn, so a click in the same frame as a scroll can meet a bare row or miss a
// control that the scroll moved, and the step then waits for an answer that never comes).
export async function inSight(p, selector) {
  await p.$eval(selector, (e) => new Promise((done) => {
    e.scrollIntoView({ block: 'center' });
    requestAnimationFrame(() => requestAnimationFrame(done));
  }));
  await p.click(selector);
}

// The browser's process and all its descendants.
function processes(root) {
  const children = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(d));
    } catch {
      // a process that ended while it was read
    }
  }
  const all = [];
  const walk = (p) => { all.push(p); (children.get(p) || []).forEach(walk); };
  walk(root);
  return all;
}

// The sum of their PSS, in megabytes (10^6 bytes): of the memory they allocated, and (`files`) of
// their code and the files they map.
function pss(root, files = false) {
  let kb = 0;
  for (const p of processes(root)) {
    try {
      const rollup = fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)[1]);
      kb += files ? field('Pss_File') : field('Pss_Anon') + field('Pss_Shmem');
    } catch {
      // a process that ended while it was read
    }
  }
  return kb * 1024 / 1e6;
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The steps on a fresh page of `browser`; gives the base and, for each step, what it left held
// and the highest seen while it ran, both over the base.
export async function memoryOf(browser, { pageDir, set, driver, answerable }) {
  const root = browser.process().pid;
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.goto(`file://${pageDir}/index.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => performance.getEntriesByName('vordant-module', 'measure').length > 0, { timeout: 60000 });
  // The base: the least of three seconds' samples, since a browser that has just loaded a page
  // may still be giving memory back.
  let base = Infinity;
  for (let i = 0; i < 30; ++i) {
    base = Math.min(base, pss(root));
    await pause(100);
  }
  const baseFiles = pss(root, true);
  let peak = 0, sampling = true;
  const sampler = (async () => {
    while (sampling) {
      peak = Math.max(peak, pss(root));
      await pause(20);
    }
  })();
  const steps = [
    ['open', async () => (await page.$('#open-file')).uploadFile(set)],
    ['extract all', () => inSight(page, '#extract-all')],
    ['delete one', async () => {
      await page.$eval('#entries tbody tr:nth-child(8) input[type=checkbox]', (t) => t.click());
      await inSight(page, '#delete');
    }],
    ['add one', async () => (await page.$('#add-files')).uploadFile(driver)],
    ['update', async () => { await page.select('#release', '/2.0'); await inSight(page, '#update'); }],
    ['download the set file', () => inSight(page, '#download')],
  ];
  const out = [];
  for (const [what, act] of steps) {
    // The state line marked, so that the step is over only once the page has said what it did.
    await page.$eval('#state', (e) => { e.dataset.state = 'given'; });
    peak = pss(root);
    await act();
    await page.waitForFunction(() => document.getElementById('state').dataset.state !== 'given', { timeout: 60000, polling: 5 });
    await page.waitForFunction(answerable, { timeout: 60000, polling: 5 });
    await pause(1000);
    const held = pss(root);
    out.push({ what, held: held - base, peak: Math.max(peak, held) - base, files: pss(root, true) - baseFiles });
  }
  sampling = false;
  await sampler;
  await page.close();
  return { base, steps: out };
}
