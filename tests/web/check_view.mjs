// The page's view under make check-web, in each browser: the map and the table as one, the grid
// and the keyboard, the focus after each action, a phone's width, saving through the File System
// Access API (a recording stand-in for the user's disk) against the native program, and axe-core
// in every state that the check visits.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.join(process.cwd(), 'package.json'));
const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// axe-core on the page as it stands: every violation of its rules is a failure.
export async function axeClean(page, what, fail) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE);
  const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}` +
                `${v.nodes.length > 3 ? ` and ${v.nodes.length - 3} more` : ''}`));
  if (found.length) fail(`axe-core, ${what}: ${found.join('; ')}`);
}

const active = (page) => page.evaluate(() => {
  const e = document.activeElement;
  if (!e || e === document.body) return 'nothing';
  const cell = e.closest('#entries tbody td');
  return cell ? `cell ${cell.parentElement.sectionRowIndex},${cell.cellIndex}` : e.id ? `#${e.id}` : e.outerHTML.slice(0, 60);
});

// The stand-in for the user's disk behind the File System Access API: handles whose writes are
// kept in the page, a set file to open, a name to save as, and a choice that is cancelled.
function standIn(setName, setBytes) {
  const files = (window.standInFiles = { [setName]: new Uint8Array(setBytes) });
  window.standIn = { saveName: '', cancel: false };
  const handle = (name) => ({
    kind: 'file', name,
    async getFile() { return new File([files[name]], name, { lastModified: Date.UTC(1993, 0, 1, 12) }); },
    async queryPermission() { return 'granted'; },
    async requestPermission() { return 'granted'; },
    async createWritable() {
      const parts = [];
      return {
        async write(data) { parts.push(new Uint8Array(await new Blob([data]).arrayBuffer())); },
        async close() { files[name] = new Uint8Array(await new Blob(parts).arrayBuffer()); },
        async abort() {},
      };
    },
  });
  window.showOpenFilePicker = async () => [handle(setName)];
  window.showSaveFilePicker = async ({ suggestedName }) => {
    if (window.standIn.cancel) throw new DOMException('The user aborted a request.', 'AbortError');
    return handle(window.standIn.saveName || suggestedName);
  };
}

// The checks of the view; `c` gives the check's page, its helpers and its files.
export async function checkView(c) {
  const { page, fail, settle, stateOf, openFile, shot, native, downloaded, examples, largest, pageDir } = c;
  const expectSame = (got, want, what) => {
    if (!Buffer.from(got).equals(Buffer.from(want))) fail(`${what}: ${got.length} bytes written, ${want.length} by the program`);
  };
  await page.goto(`file://${pageDir}/index.html`, { waitUntil: 'load' });
  await page.setViewport({ width: 1200, height: 900 });
  // The skip link: the first Tab stop of the page.
  await page.keyboard.press('Tab');
  if ((await active(page)) !== '#skip') fail(`the first Tab stop is ${await active(page)}, not the skip link`);

  // --- The largest set file: the header and the directory in sight on the bar, in their colours;
  // the map pointed at marks the row, and a row focused marks the map.
  await openFile(largest);
  const bar = await page.evaluate(() => {
    const map = document.getElementById('map'), canvas = document.getElementById('map-canvas');
    const ratio = canvas.width / canvas.clientWidth;
    const context = canvas.getContext('2d');
    const style = getComputedStyle(document.documentElement);
    const colour = (x) => [...context.getImageData(Math.floor(x * ratio), 1, 1, 1).data.slice(0, 3)];
    const want = (name) => { context.fillStyle = style.getPropertyValue(name).trim(); const h = context.fillStyle;
                             return [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16)); };
    const e = map.edges;
    return { header: [e[1] - e[0], colour((e[0] + e[1]) / 2), want('--header')],
             directory: [e[2] - e[1], colour((e[1] + e[2]) / 2), want('--directory')],
             pieces: map.pieces.length, elements: document.getElementById('map').querySelectorAll('*').length +
             document.getElementById('map-detail').querySelectorAll('*').length };
  });
  for (const part of ['header', 'directory']) {
    const [width, got, want] = bar[part];
    if (width < 5) fail(`the largest set file: the ${part} is ${width.toFixed(1)} pixels wide on the map`);
    if (got.join() !== want.join()) fail(`the largest set file: the ${part} is drawn ${got} on the map, not ${want}`);
  }
  if (bar.elements > 20) fail(`the map of ${bar.pieces} parts takes ${bar.elements} elements`);
  // Pointing at the body of entry 400: its row marked, and the detail names it.
  const at = await page.evaluate(() => {
    const map = document.getElementById('map');
    const i = map.pieces.findIndex((p) => p.here.some((h) => h.entry && h.entry.index === 400));
    const box = document.getElementById('map-canvas').getBoundingClientRect();
    return { x: box.left + (map.edges[i] + map.edges[i + 1]) / 2, y: box.top + box.height / 2 };
  });
  await page.mouse.move(at.x, at.y);
  const pointed = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#entries tbody tr.pointed')].map((r) => r.sectionRowIndex),
    detail: document.querySelector('#map-detail .cell.at').textContent,
    note: document.getElementById('map-note').textContent }));
  if (pointed.rows.join() !== '400' || pointed.detail !== '400 DRV00400' || !pointed.note.includes('entry 400, DRV00400'))
    fail(`the map pointed at entry 400 marks rows ${pointed.rows}, names "${pointed.detail}", says "${pointed.note}"`);
  await shot('map-pointed', false);
  await axeClean(page, 'the largest set file, the map pointed at', fail);

  // --- The grid: one Tab stop from the map, the arrow keys inside, one Tab out to Delete. (The
  // pointer away, so that only the focus points at rows.)
  await page.mouse.move(0, 0);
  await page.focus('#map');
  await page.keyboard.press('Tab');
  if ((await active(page)) !== 'cell 0,0') fail(`Tab from the map reaches ${await active(page)}, not the grid's first cell`);
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowRight', 'PageDown']) await page.keyboard.press(key);
  if ((await active(page)) !== 'cell 12,1') fail(`down, down, right, page down in the grid reach ${await active(page)}`);
  const marked = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#entries tbody tr.pointed')].map((r) => r.sectionRowIndex),
    value: document.getElementById('map').getAttribute('aria-valuetext') }));
  if (marked.rows.join() !== '12' || !marked.value.includes('the body of entry 12, DRV00012'))
    fail(`a row focused marks rows ${marked.rows} and the map at "${marked.value}"`);
  await page.keyboard.press('End');
  if ((await active(page)) !== 'cell 12,11') fail(`End in the grid reaches ${await active(page)}`);
  await page.keyboard.press(' ');
  if (!(await page.$eval('#entries tbody tr:nth-child(13) input', (i) => i.checked))) fail('Space in the grid does not tick the entry');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  if ((await active(page)) !== 'cell 817,11') fail(`Ctrl+End in the grid reaches ${await active(page)}`);
  await page.keyboard.press('Tab');
  if ((await active(page)) !== '#delete') fail(`Tab out of the grid reaches ${await active(page)}, not Delete`);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  if ((await active(page)) !== 'cell 817,11') fail(`Shift+Tab back into the grid reaches ${await active(page)}`);
  await page.$eval('#entries tbody tr:nth-child(13) input', (i) => { i.checked = false; });

  // --- The skip link leads to the grid.
  await page.focus('#skip');
  await page.keyboard.press('Enter');
  if (!(await active(page)).startsWith('cell ')) fail(`the skip link leads to ${await active(page)}`);

  // --- A phone's width: nothing wider than the window, every control within it.
  await page.setViewport({ width: 360, height: 800, deviceScaleFactor: 2 });
  await settle();
  const wide = await page.evaluate(() => {
    const out = [];
    if (document.documentElement.scrollWidth > innerWidth) out.push(`the page is ${document.documentElement.scrollWidth} pixels wide`);
    for (const e of document.querySelectorAll('button, select, label.button, #entries input, #map, #map-detail')) {
      const box = e.getBoundingClientRect();
      if (!e.closest('[hidden]') && (box.left < 0 || box.right > innerWidth + 0.5)) out.push(`${e.id || e.textContent || e.type} at ${box.left}-${box.right}`);
    }
    return [out.length, out.slice(0, 5)];
  });
  if (wide[0]) fail(`at 360 pixels, ${wide[0]} things stand outside the window: ${wide[1].join('; ')}`);
  await shot('phone-360', false);
  await axeClean(page, 'the largest set file at 360 pixels', fail);
  await page.setViewport({ width: 1200, height: 900, deviceScaleFactor: 1 });

  // --- The focus after every action, by keyboard, from the first one after a file is opened.
  const example = path.join(examples, 'TABULON.SET');
  await page.focus('#open-file');
  await openFile(example);
  if ((await active(page)) !== '#open-file') fail(`after a file is opened the focus is on ${await active(page)}`);
  await page.focus('#check');
  await page.keyboard.press('Enter');
  await settle();
  if ((await active(page)) !== '#check') fail(`after the check the focus is on ${await active(page)}`);
  await page.focus('#extract-all');
  await downloaded(1, () => page.keyboard.press('Enter'));
  await settle();
  if ((await active(page)) !== '#extract-all') fail(`after every driver is taken out the focus is on ${await active(page)}`);
  await page.focus('#entries tbody tr:nth-child(2) button');
  const [driver] = await downloaded(1, () => page.keyboard.press('Enter'));
  await settle();
  if (driver.name !== 'PRINTER.DRV' || (await active(page)) !== 'cell 1,10')
    fail(`Enter on a row's driver downloads ${driver.name}, and the focus is on ${await active(page)}`);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press(' ');
  await page.focus('#delete');
  await page.keyboard.press('Enter');
  await settle();
  if ((await stateOf()).kind !== 'changed' || (await active(page)) !== '#delete')
    fail(`after a deletion the state is ${(await stateOf()).kind} and the focus on ${await active(page)}`);
  await axeClean(page, 'a deletion by keyboard', fail);

  // --- Saving where the browser can write files: opened through the picker, saved in place,
  // a cancelled choice that saves nothing, and saved as a new file; every byte as the program's.
  await page.goto(`file://${pageDir}/index.html`, { waitUntil: 'load' });
  await page.evaluate(standIn, 'TABULON.SET', [...fs.readFileSync(example)]);
  await page.click('label[for=open-file]');
  await settle();
  const saveText = await page.$eval('#save', (b) => (b.hidden ? '' : b.textContent));
  if (!saveText.includes('TABULON.SET')) fail(`a set file opened through the picker: the save button says "${saveText}"`);
  const written = (name) => page.evaluate((n) => [...(window.standInFiles[n] || [])], name).then((b) => Buffer.from(b));
  const deleted = native([example], ['--delete', 'TABULON.SET', 'PRINTER']);
  await page.click('#entries tbody tr:nth-child(2) input[type=checkbox]');
  await page.click('#delete');
  await settle();
  await page.click('#save');
  await settle();
  let s = await stateOf();
  if (s.kind !== 'loaded' || !s.text.includes('Saved in place')) fail(`saved in place: ${s.kind}: ${s.text}`);
  expectSame(await written('TABULON.SET'), fs.readFileSync(path.join(deleted.dir, 'TABULON.SET')), 'the set file saved in place');
  await page.click('#entries tbody tr:nth-child(3) input[type=checkbox]');  // PLOTTER, now the third
  await page.click('#delete');
  await settle();
  await page.evaluate(() => { window.standIn.cancel = true; });
  await page.click('#save-as');
  await settle();
  s = await stateOf();
  if (s.kind !== 'changed' || !s.text.includes('was not saved')) fail(`a cancelled save: ${s.kind}: ${s.text}`);
  expectSame(await written('TABULON.SET'), fs.readFileSync(path.join(deleted.dir, 'TABULON.SET')), 'the set file after a cancelled save');
  await page.evaluate(() => { window.standIn.cancel = false; window.standIn.saveName = 'COPY.SET'; });
  await page.click('#save-as');
  await settle();
  s = await stateOf();
  const both = native([path.join(deleted.dir, 'TABULON.SET')], ['--delete', 'TABULON.SET', 'PLOTTER']);
  if (s.kind !== 'loaded' || !s.text.includes('COPY.SET: ') || !s.text.includes('Saved as a new file')) fail(`saved as a new file: ${s.kind}: ${s.text}`);
  expectSame(await written('COPY.SET'), fs.readFileSync(path.join(both.dir, 'TABULON.SET')), 'the set file saved as a new file');
  await axeClean(page, 'saved as a new file', fail);
}
