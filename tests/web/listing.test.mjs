// The page's reading of --list --json and of a set file's directory, under node's test runner:
// listings as the program prints them, read into the entries, findings and verdict that the page
// shows; entries chosen by index; a file named for what it is.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { blankSet, directoryImage, ENTRY_BYTES, fileState, HEADER_BYTES, MOST_ENTRIES, reach, readListing,
         selecting } from '../../web/listing.mjs';

const json = (head, entries, findings, tail) =>
  `${head}\n"entries":[\n${entries.join(',\n')}${entries.length ? '\n' : ''}],\n"findings":[` +
  `${findings.length ? `\n${findings.join(',\n')}\n` : ''}],\n${tail}\n`;
const line = (index, short, drvsize, body, drvaddr, manager = null, longName = short, reported = false) =>
  JSON.stringify({ index, reported, short_name: short, drvsize, body_length: body, drvaddr, date: '1993-01-01',
                   time: '12:00:00', class: 'Dynamic', manager, long_name: longName });
const entry = (index, short, drvsize, body, drvaddr, manager = '', longName = short, reported = false) => ({
  index, reported, short, drvsize, body, drvaddr, date: '1993-01-01', time: '12:00:00', class: 'Dynamic', manager,
  longName,
});

const cases = [
  {
    what: 'a sound set file, its manager marked',
    text: json('{"path":"TABULON.SET","length":14104,"version":256,"count":5,',
      [line(0, 'SCREEN', 1264, 1200, 404), line(1, 'PRINTER', 2464, 2400, 1604),
       line(2, 'QUILDOR', 9064, 9000, 4004, { family: 'QUILDOR', version: '1.10' }, 'QUILDOR', true),
       line(3, 'PLOTTER', 864, 800, 13004), line(4, 'MOUSE', 364, 300, 13804)],
      [], '"uncovered":0,"sound":true,"verdict":"sound"}'),
    want: { version: '0x0100', count: '5', length: 14104, sound: true, verdict: 'sound', findings: [], lines: [],
            entries: [entry(0, 'SCREEN', 1264, 1200, 404), entry(1, 'PRINTER', 2464, 2400, 1604),
                      entry(2, 'QUILDOR', 9064, 9000, 4004, 'QUILDOR 1.10', 'QUILDOR', true),
                      entry(3, 'PLOTTER', 864, 800, 13004), entry(4, 'MOUSE', 364, 300, 13804)] },
  },
  {
    what: 'findings and information, a body far past the end',
    text: json('{"path":"A.SET","length":124,"version":256,"count":1,', [line(0, 'A', 104, 40, 2147483632)],
      ['{"kind":"outside","entries":[0],"start":2147483632,"end":2147483672,"text":"entry 0: body from 2147483632 to 2147483672 lies outside the file"}'],
      '"uncovered":40,"sound":false,"verdict":"not sound: 1 finding"}'),
    want: { version: '0x0100', count: '1', length: 124, sound: false, verdict: 'not sound: 1 finding',
            findings: [{ kind: 'outside', entries: [0], start: 2147483632, end: 2147483672,
                         text: 'entry 0: body from 2147483632 to 2147483672 lies outside the file' }],
            lines: ['finding: entry 0: body from 2147483632 to 2147483672 lies outside the file',
                    'information: 40 bytes that no body covers'],
            entries: [entry(0, 'A', 104, 40, 2147483632)] },
  },
  {
    what: 'no set file at all: no version word, no count',
    text: json('{"path":"Z.SET","length":0,"version":null,"count":null,', [],
      ['{"kind":"no_version","entries":[],"text":"no version word: the file is shorter than 2 bytes"}',
       '{"kind":"no_count","entries":[],"text":"no entry count: the file is shorter than 4 bytes"}'],
      '"uncovered":0,"sound":false,"verdict":"not sound: 2 findings"}'),
    want: { version: 'none', count: 'no', length: 0, sound: false, verdict: 'not sound: 2 findings',
            findings: [{ kind: 'no_version', entries: [], text: 'no version word: the file is shorter than 2 bytes' },
                       { kind: 'no_count', entries: [], text: 'no entry count: the file is shorter than 4 bytes' }],
            lines: ['finding: no version word: the file is shorter than 2 bytes',
                    'finding: no entry count: the file is shorter than 4 bytes'],
            entries: [] },
  },
  {
    what: 'a negative count, and a version word in four hex digits',
    text: json('{"path":"N.SET","length":4,"version":35,"count":-1,', [],
      ['{"kind":"bad_count","entries":[],"count":-1,"text":"entry count -1 lies outside 0 to 818"}'],
      '"uncovered":0,"sound":false,"verdict":"not sound: 1 finding"}'),
    want: { version: '0x0023', count: '-1', length: 4, sound: false, verdict: 'not sound: 1 finding',
            findings: [{ kind: 'bad_count', entries: [], count: -1, text: 'entry count -1 lies outside 0 to 818' }],
            lines: ['finding: entry count -1 lies outside 0 to 818'], entries: [] },
  },
  {
    // Short names as the program makes them safe, markup and a leading space kept as they are.
    what: 'odd short and long names',
    text: json('{"path":"x\\"\\\\.SET","length":404,"version":256,"count":3,',
      [line(0, '<b>x</b>', 1264, 1200, 404, null, 'a long  name'), line(1, ' A.. B', 2464, 2400, 1604, null, ''),
       line(12, 'PELLDOR', 9064, 9000, 4004, { family: 'PELLDOR', version: '2.0' }, 'PELLDOR EXE', true)],
      [], '"uncovered":0,"sound":true,"verdict":"sound"}'),
    want: { version: '0x0100', count: '3', length: 404, sound: true, verdict: 'sound', findings: [], lines: [],
            entries: [entry(0, '<b>x</b>', 1264, 1200, 404, '', 'a long  name'),
                      entry(1, ' A.. B', 2464, 2400, 1604, '', ''),
                      entry(12, 'PELLDOR', 9064, 9000, 4004, 'PELLDOR 2.0', 'PELLDOR EXE', true)] },
  },
  {
    what: 'a check that could not be made for want of memory',
    text: json('{"path":"M.SET","length":404,"version":256,"count":0,', [], [],
      '"uncovered":null,"sound":false,"verdict":null}').replace('"findings":[]', '"findings":null'),
    want: { version: '0x0100', count: '0', length: 404, sound: false, verdict: '', findings: [], lines: [], entries: [] },
  },
];

test('--list --json read into entries, findings and verdict', async (t) => {
  for (const c of cases) {
    await t.test(c.what, () => {
      assert.deepEqual(readListing(c.text), c.want);
    });
  }
});

test('what is no listing is known as such', () => {
  for (const text of ['', 'vordant: X.SET: cannot be read: No such file or directory\n', '{"path":"X.SET"', 'null', '{}'])
    assert.equal(readListing(text), null, JSON.stringify(text));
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

test('entries chosen by their indices, in the form the program takes them', () => {
  const table = [
    ['--extract', 'TABULON.SET', [1], ['--extract', '--entries', 'TABULON.SET', '1']],
    ['--delete', './-A.SET', [0, 4, 817], ['--delete', '--entries', './-A.SET', '0', '4', '817']],
  ];
  for (const [action, set, indexes, want] of table) assert.deepEqual(selecting(action, set, indexes), want);
});

test('a file named for what it is', () => {
  const listing = (findings, sound, entries = []) => ({ entries, findings, sound, verdict: sound ? 'sound' : 'not sound: 1 finding' });
  const found = (kind, text) => ({ kind, entries: [], text });
  const cases = [
    ['empty', listing([found('no_version', 'no version word: the file is shorter than 2 bytes')], false), 0],
    ['not-set', listing([found('wrong_version', 'version word 0x5089 is not 0x0100'),
                         found('bad_count', 'entry count 18254 lies outside 0 to 818')], false), 1678],
    ['damaged', listing([found('outside', 'entry 2: body from 314 to 384 lies outside the file')], false), 364],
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
