// Part of make check-web: files that are no sound set file, each named for what it is with a next
// step, and never in the page's own paths; a damaged file's drivers taken out as far as --extract
// takes them, the message naming those written and those not; every row of odd short names
// working, each download and deletion byte for byte as the native program's on the same entry.
// check.mjs calls it with its page and helpers.
import fs from 'node:fs';
import path from 'node:path';

export async function checkFiles({ page, openFile, settle, stateOf, downloaded, native, work, corpus, examples, fail, expectSame }) {
  const fileKind = () => page.$eval('#state', (e) => e.dataset.file);
  const put = (name, bytes) => { const f = path.join(work, name); fs.writeFileSync(f, bytes); return f; };
  const noInnerPath = (what, text) => { if (/(\.\.\/|\/)(set|drv|chosen)\//.test(text)) fail(`${what}: the page's own path in "${text}"`); };

  // Each file named as what it is, with a next step of its own.
  const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000100000001008060000001ff3ff61', 'hex');
  const kinds = [
    [put('ZERO.SET', Buffer.alloc(0)), 'empty'],
    [put('PICTURE.PNG', Buffer.concat([png, Buffer.alloc(200, 7)])), 'not-set'],
    [put('NOTES.TXT', 'A text file, not a set file.\n'), 'not-set'],
    [path.join(corpus, 'truncated'), 'damaged'],
    [path.join(examples, 'TABULON.SET'), 'sound'],
  ];
  const texts = new Set();
  for (const [file, kind] of kinds) {
    await openFile(file);
    const s = await stateOf();
    if ((await fileKind()) !== kind) fail(`${path.basename(file)}: named ${await fileKind()}, not ${kind}: ${s.text}`);
    noInnerPath(path.basename(file), s.text);
    texts.add(s.text.replace(path.basename(file), ''));
  }
  if (texts.size !== kinds.length) fail('files of different kinds share one state line');

  // A damaged file: its whole drivers in the zip, as --extract writes them, and the message names
  // what was written and what was not.
  const truncated = path.join(work, 'TRUNC.SET');
  fs.copyFileSync(path.join(corpus, 'truncated'), truncated);
  await openFile(truncated);
  const want = native([truncated], ['--extract', 'TRUNC.SET']);
  const written = fs.readdirSync(want.dir).filter((n) => n !== 'TRUNC.SET').sort();
  const [archive] = await downloaded(1, () => page.click('#extract-all'));
  await settle();
  const s = await stateOf();
  if (s.kind !== 'error' || !written.every((n) => s.text.includes(n)) || !s.text.includes('B not extracted') ||
      !s.text.includes(`${written.length} of the 3`))
    fail(`a partial extraction: ${s.kind}: ${s.text}`);
  noInnerPath('a partial extraction', s.text);
  expectSame(archive && archive.name, 'TRUNC-drivers.zip', 'the partial zip\'s name');

  // Odd short names: every row's download and deletion, chosen by its index, byte for byte as
  // the native program's run on that index; two entries whose names differ only in case deleted
  // one at a time; a set file of 30 entries (check.mjs made it) with the first nine renamed.
  const odd = fs.readFileSync(path.join(work, 'TYPICAL.SET'));
  const names = ['<b>x</b>', '\x01\x1bCTL', '..\\..\\A', '', 'CON', 'con', '\0'.repeat(8), 'caf\xe9', ' LEAD'];
  names.forEach((n, i) => odd.write(n.padEnd(8), 4 + 80 * i, 'latin1'));
  const oddFile = put('ODDNAMES.SET', odd);
  const besides = (dir) => fs.readdirSync(dir).filter((n) => n !== 'ODDNAMES.SET');
  for (let row = 0; row < names.length; ++row) {
    await openFile(oddFile);
    const got = await downloaded(1, async () => (await page.$$('#entries tbody button'))[row].click());
    await settle();
    const s = await stateOf();
    noInnerPath(`row ${row} of odd names`, s.text);
    const by = native([oddFile], ['--extract', '--entries', 'ODDNAMES.SET', String(row)]);
    const made = besides(by.dir);
    if (s.kind !== 'loaded' || !s.text.startsWith('Took out the driver')) fail(`row ${row} of odd names taken out: ${s.kind}: ${s.text}`);
    expectSame(got.map((f) => f.name).join(' '), made.join(' '), `row ${row} of odd names: the file's name`);
    if (got.length && made.length) expectSame(got[0].bytes, fs.readFileSync(path.join(by.dir, made[0])), `row ${row} of odd names: the driver`);
  }
  for (const rows of [...names.map((n, row) => [row]), [4, 5]]) {
    await openFile(oddFile);
    for (const row of rows) await page.click(`#entries tbody tr:nth-child(${row + 1}) input[type=checkbox]`);
    await page.click('#delete');
    await settle();
    const st = await stateOf();
    if (st.kind !== 'changed' || !st.text.startsWith('Removed')) fail(`deleting rows ${rows} of odd names: ${st.kind}: ${st.text}`);
    noInnerPath(`deleting rows ${rows} of odd names`, st.text);
    const left = await page.$$eval('#entries tbody tr', (trs) => trs.length);
    if (left !== 30 - rows.length) fail(`deleting rows ${rows} of odd names leaves ${left} rows`);
    const [f] = await downloaded(1, () => page.click('#download'));
    const by = native([oddFile], ['--delete', '--entries', 'ODDNAMES.SET', ...rows.map(String)]);
    expectSame(f && f.bytes, fs.readFileSync(path.join(by.dir, 'ODDNAMES.SET')), `deleting rows ${rows} of odd names: the set file`);
  }
}
