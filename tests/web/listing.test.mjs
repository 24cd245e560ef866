// The page's reading of --list and of a set file's directory, under node's test runner: listings
// as the program prints them, read into the entries, findings and verdict that the page shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { blankSet, directoryImage, ENTRY_BYTES, fileState, HEADER_BYTES, isListing, MOST_ENTRIES, parseListing,
         reach, selectedWith, selecting } from '../../web/listing.mjs';

const HEAD = '   #  short     drvsize   body     drvaddr  date       time      class           manager       long name';
const listingOf = (...lines) => lines.join('\n') + '\n';
const entry = (index, short, drvsize, body, drvaddr, manager = '', longName = short, reported = false) => ({
  index, reported, short, drvsize, body, drvaddr, date: '1993-01-01', time: '12:00:00', class: 'Dynamic', manager,
  longName,
});

const cases = [
  {
    what: 'a sound set file, its manager marked',
    text: listingOf('TABULON.SET: version word 0x0100, 5 entries, 14104 bytes', HEAD,
      '   0  SCREEN       1264   1200         404  1993-01-01 12:00:00  Dynamic                       SCREEN',
      '   1  PRINTER      2464   2400        1604  1993-01-01 12:00:00  Dynamic                       PRINTER',
      '   2* QUILDOR      9064   9000        4004  1993-01-01 12:00:00  Dynamic         QUILDOR 1.10  QUILDOR',
      '   3  PLOTTER       864    800       13004  1993-01-01 12:00:00  Dynamic                       PLOTTER',
      '   4  MOUSE         364    300       13804  1993-01-01 12:00:00  Dynamic                       MOUSE',
      'sound'),
    want: { version: '0x0100', count: '5', length: 14104, sound: true, verdict: 'sound', findings: [],
            entries: [entry(0, 'SCREEN', 1264, 1200, 404), entry(1, 'PRINTER', 2464, 2400, 1604),
                      entry(2, 'QUILDOR', 9064, 9000, 4004, 'QUILDOR 1.10', 'QUILDOR', true),
                      entry(3, 'PLOTTER', 864, 800, 13004), entry(4, 'MOUSE', 364, 300, 13804)] },
  },
  {
    what: 'findings and information, a body far past the end',
    text: listingOf('A.SET: version word 0x0100, 1 entries, 124 bytes', HEAD,
      '   0  A             104     40  2147483632  1993-01-01 12:00:00  Dynamic                       A',
      'finding: entry 0: body from 2147483632 to 2147483672 lies outside the file',
      'information: 40 bytes that no body covers',
      'not sound: 1 finding'),
    want: { version: '0x0100', count: '1', length: 124, sound: false, verdict: 'not sound: 1 finding',
            findings: ['finding: entry 0: body from 2147483632 to 2147483672 lies outside the file',
                       'information: 40 bytes that no body covers'],
            entries: [entry(0, 'A', 104, 40, 2147483632)] },
  },
  {
    what: 'no set file at all: a count out of range and no entries',
    text: listingOf('R.SET: version word 0x2023, 20310 entries, 27216 bytes', HEAD,
      'finding: version word 0x2023 is not 0x0100', 'finding: entry count 20310 lies outside 0 to 818',
      'information: 27212 bytes that no body covers', 'not sound: 2 findings'),
    want: { version: '0x2023', count: '20310', length: 27216, sound: false, verdict: 'not sound: 2 findings',
            findings: ['finding: version word 0x2023 is not 0x0100', 'finding: entry count 20310 lies outside 0 to 818',
                       'information: 27212 bytes that no body covers'],
            entries: [] },
  },
  {
    what: 'a negative count',
    text: listingOf('N.SET: version word 0x0100, -1 entries, 4 bytes', HEAD,
      'finding: entry count -1 lies outside 0 to 818', 'not sound: 1 finding'),
    want: { version: '0x0100', count: '-1', length: 4, sound: false, verdict: 'not sound: 1 finding',
            findings: ['finding: entry count -1 lies outside 0 to 818'], entries: [] },
  },
  {
    // Short names as the program makes them safe, markup and a leading space kept as they are;
    // a long name with spaces, and a set file's name that holds the heading's own words.
    what: 'odd short and long names',
    text: listingOf('x: version word 0x0100, 2 entries, 9 bytes.SET: version word 0x0100, 3 entries, 404 bytes', HEAD,
      '   0  <b>x</b>     1264   1200         404  1993-01-01 12:00:00  Dynamic                       a long  name ',
      '   1   A.. B       2464   2400        1604  1993-01-01 12:00:00  Dynamic                       ',
      '  12* PELLDOR      9064   9000        4004  1993-01-01 12:00:00  Dynamic         PELLDOR 2.0   PELLDOR EXE',
      'sound'),
    want: { version: '0x0100', count: '3', length: 404, sound: true, verdict: 'sound', findings: [],
            entries: [entry(0, '<b>x</b>', 1264, 1200, 404, '', 'a long  name '),
                      entry(1, ' A.. B', 2464, 2400, 1604, '', ''),
                      entry(12, 'PELLDOR', 9064, 9000, 4004, 'PELLDOR 2.0', 'PELLDOR EXE', true)] },
  },
];

test('--list read into entries, findings and verdict', async (t) => {
  for (const c of cases) {
    await t.test(c.what, () => {
      assert.ok(isListing(c.text));
      assert.deepEqual(parseListing(c.text), c.want);
    });
  }
});

test('what is no listing is known as such', () => {
  for (const text of ['', 'vordant: X.SET: cannot be read: No such file or directory\n',
                      'X.SET: version word 0x0100, 5 entries, 14104 bytes'])  // no line after it
    assert.equal(isListing(text), false, JSON.stringify(text));
  assert.deepEqual(parseListing(''), { version: '?', count: '?', length: 0, entries: [], findings: [], sound: false,
                                       verdict: '' });
});

// A set file whose every byte after the header is 0xAA, with the count given.
function setFile(length, count) {
  const bytes = new Uint8Array(length).fill(0xAA);
  if (length >= HEADER_BYTES) new DataView(bytes.buffer).setInt16(2, count, true);
  bytes[0] = 0x00;
  if (length > 1) bytes[1] = 0x01;
  return bytes;
}

test('the directory of a set file, in an image of its length whose bodies are not read', async (t) => {
  const table = [
    { what: 'a directory of 5 entries and its bodies', length: 14104, count: 5, kept: reach(5) },
    { what: 'the largest directory', length: reach(MOST_ENTRIES) + 100, count: MOST_ENTRIES, kept: reach(MOST_ENTRIES) },
    { what: 'a count past the largest, read as far as it says', length: reach(1000) + 100, count: 1000, kept: reach(1000) },
    { what: 'a count past the file', length: 300, count: 100, kept: 300 },
    { what: 'a negative count: the header alone', length: 300, count: -1, kept: HEADER_BYTES },
    { what: 'shorter than the header', length: 3, count: 0, kept: 3 },
    { what: 'no bytes', length: 0, count: 0, kept: 0 },
  ];
  for (const c of table) {
    await t.test(c.what, async () => {
      const bytes = setFile(c.length, c.count);
      const image = await directoryImage(new Blob([bytes]));
      assert.equal(image.length, c.length);
      assert.deepEqual(image.subarray(0, c.kept), bytes.subarray(0, c.kept));
      assert.ok(image.subarray(c.kept).every((b) => b === 0), 'nothing past the directory');
    });
  }
});

test('a blank set file of the largest directory', () => {
  const bytes = blankSet(MOST_ENTRIES);
  assert.equal(bytes.length, HEADER_BYTES + ENTRY_BYTES * MOST_ENTRIES);
  const view = new DataView(bytes.buffer);
  assert.equal(view.getUint16(0, true), 0x0100);
  assert.equal(view.getInt16(2, true), MOST_ENTRIES);
  assert.ok(bytes.subarray(HEADER_BYTES).every((b) => b === 0));
});

test('an entry as the command line selects it: by its short name, or why it cannot be', () => {
  const names = ['PRINTER ', 'con     ', '<b>x</b>', '..\\..\\A ', '\x01\x1bCTL   ', '        ', 'A\0      ', 'A:B     ',
                 'caf\xe9   ', 'CON     ', ' LEAD   ', 'A B     '];
  const directory = blankSet(names.length);
  names.forEach((n, i) => directory.set([...n.padEnd(8)].map((c) => c.charCodeAt(0)), reach(i)));
  const want = [['PRINTER'], ['con'], /dot, a slash/, /dot, a slash/, ['\x01\x1bCTL'], /blank/, /NUL/, /colon/,
                /outside ASCII/, ['CON'], [' LEAD'], ['A B']];
  want.forEach((w, i) => {
    const s = selecting(directory, i);
    if (Array.isArray(w)) assert.deepEqual(s, { args: w }, `entry ${i}`);
    else assert.match(s.why, w, `entry ${i}`);
  });
  assert.match(selecting(directory, names.length).why, /past the directory/);
  assert.deepEqual(selectedWith(directory, names.length, 1), [1, 9], 'a name reaches every entry of it, in any case');
});

test('a file named for what it is', () => {
  const listing = (findings, sound, entries = []) => ({ entries, findings, sound, verdict: sound ? 'sound' : 'not sound: 1 finding' });
  const cases = [
    ['empty', listing(['finding: no version word: the file is shorter than 2 bytes'], false), 0],
    ['not-set', listing(['finding: version word 0x5089 is not 0x0100', 'finding: entry count 18254 lies outside 0 to 818'], false), 1678],
    ['damaged', listing(['finding: entry 2: body from 314 to 384 lies outside the file'], false), 364],
    ['sound', listing([], true), 14104],
  ];
  const texts = new Set();
  for (const [kind, l, size] of cases) {
    const f = fileState('F.SET', l, size);
    assert.equal(f.kind, kind);
    assert.ok(f.next, `${kind}: a next step`);
    texts.add(f.text + f.next);
  }
  assert.equal(texts.size, cases.length, 'each kind its own words');
});
