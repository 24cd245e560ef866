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
