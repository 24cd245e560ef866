// The listing of --list as data, and the sizes of the records that a listing reads. Nothing here
// touches the page, so that node can test it.
export const HEADER_BYTES = 4;  // the version word and the entry count
export const ENTRY_BYTES = 80;  // one entry of the directory
export const MOST_ENTRIES = 818;  // the most that a sound set file holds

// The bytes from the start of a set file to the end of a directory of `count` entries.
export const reach = (count) => HEADER_BYTES + ENTRY_BYTES * Math.max(0, count);

// Whether what a run printed is a listing: its first line says the entries and the bytes.
export const isListing = (out) => / entries, \d+ bytes\n/.test(out);

// The listing of --list, read by its fixed columns.
export function parseListing(text) {
  const lines = text.split('\n');
  const head = /: version word (\S+), (\S+) entries, (\d+) bytes$/.exec(lines[0] || '');
  const listing = { version: head ? head[1] : '?', count: head ? head[2] : '?',
                    length: head ? Number(head[3]) : 0, entries: [], findings: [], sound: false,
                    verdict: '' };
  for (const line of lines.slice(2)) {
    if (line === '') continue;
    if (line === 'sound') { listing.sound = true; listing.verdict = 'sound'; continue; }
    if (line.startsWith('not sound: ')) { listing.verdict = line; continue; }
    if (line.startsWith('finding: ') || line.startsWith('information: ')) {
      listing.findings.push(line);
      continue;
    }
    const field = (from, to) => line.slice(from, to).trim();
    listing.entries.push({
      index: Number(field(0, 4)), reported: line[4] === '*', short: line.slice(6, 14).trimEnd(),
      drvsize: Number(field(14, 23)), body: Number(field(23, 30)), drvaddr: Number(field(30, 42)),
      date: field(44, 54), time: field(55, 63), class: field(65, 81), manager: field(81, 95),
      longName: line.slice(95),
    });
  }
  return listing;
}

// What a listing reads of a set file (a Blob): the header and the directory, in an image of the
// file's length whose bodies are not read (a listing never reads them), so that a large set file
// lists at once.
export async function directoryImage(file) {
  let directory = new Uint8Array(await file.slice(0, reach(MOST_ENTRIES)).arrayBuffer());
  const count = directory.length >= HEADER_BYTES ? new DataView(directory.buffer).getInt16(2, true) : 0;
  if (count > MOST_ENTRIES) directory = new Uint8Array(await file.slice(0, reach(count)).arrayBuffer());
  const image = new Uint8Array(file.size);
  image.set(directory.subarray(0, Math.min(directory.length, reach(count))));
  return image;
}

// A set file of `count` blank entries and no bodies, version word 0x0100.
export function blankSet(count) {
  const bytes = new Uint8Array(reach(count));
  bytes.set([0x00, 0x01, count & 0xFF, count >> 8]);
  return bytes;
}

// How the program is told which entry a run is for. It selects entries by short name, compared
// in any case over all eight bytes, the name given blank-filled; so an entry is selected with
// every other entry of the same name, and a short name that the command line cannot give (blank,
// with a NUL byte, a dot, a slash, a backslash or a colon, or bytes that are not ASCII) selects
// nothing. Gives the arguments that select entry `index` of `directory` (the header and the
// directory's bytes), or why it cannot be selected. This is the one place that knows it.
export function selecting(directory, index) {
  const at = reach(index);
  if (at + 8 > directory.length) return { why: 'its entry lies past the directory that the page read' };
  const name = directory.subarray(at, at + 8);
  let end = 8;
  while (end > 0 && name[end - 1] === 0x20) --end;
  const bytes = [...name.subarray(0, end)];
  if (!bytes.length) return { why: 'its short name is blank' };
  if (bytes.includes(0)) return { why: 'its short name holds a NUL byte' };
  if (bytes.some((b) => b >= 0x80)) return { why: 'its short name holds bytes outside ASCII, which the page cannot pass to the program' };
  if (bytes.some((b) => '.\\/:'.includes(String.fromCharCode(b))))
    return { why: 'its short name holds a dot, a slash, a backslash or a colon, which the program takes for a file name or a path' };
  return { args: [String.fromCharCode(...bytes)] };
}

// The entries that a run selecting entry `index` reaches: those of the same short name.
export function selectedWith(directory, count, index) {
  const fold = (b) => (b >= 0x61 && b <= 0x7A ? b - 0x20 : b);
  const nameAt = (i) => directory.subarray(reach(i), reach(i) + 8);
  const own = nameAt(index);
  const all = [];
  for (let i = 0; i < count && reach(i) + 8 <= directory.length; ++i)
    if (nameAt(i).every((b, k) => fold(b) === fold(own[k]))) all.push(i);
  return all;
}

// What a file is, as its listing names it: empty, no set file at all, damaged, or sound; with
// what it is in words and what to do next.
export function fileState(name, listing, size) {
  const l = listing;
  const first = (l.findings.find((f) => f.startsWith('finding: ')) || '').slice('finding: '.length);
  const entries = `${l.entries.length} ${l.entries.length === 1 ? 'entry' : 'entries'}, ${size} bytes`;
  if (size === 0)
    return { kind: 'empty', text: `${name} is empty: a file of 0 bytes holds no set file.`,
             next: 'Open the set file itself; a copy of 0 bytes was cut off when it was made.' };
  if (l.findings.some((f) => /^finding: (no version word|no entry count|version word \S+ is not )/.test(f)))
    return { kind: 'not-set', text: `${name} is no driver set file: ${first}.`,
             next: 'Open a Tabulon driver set file (.SET); this one is some other kind of file.' };
  if (!l.sound)
    return { kind: 'damaged', text: `${name}: ${entries}, damaged: ${first}${l.verdict ? ` (${l.verdict})` : ''}.`,
             next: 'Its whole drivers can still be taken out; a change that cannot rewrite it safely changes nothing. ' +
                   'Take the drivers out, or open a sound copy.' };
  return { kind: 'sound', text: `${name}: ${entries}, sound.`,
           next: 'Take drivers out, put drivers in, or keep its manager below.' };
}
