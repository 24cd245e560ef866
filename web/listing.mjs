// The listing of --list --json as data, how a run is told its entries, and the sizes of the
// records, here alone. Nothing here touches the page, so that node can test it.
export const HEADER_BYTES = 4;  // the version word and the entry count
export const ENTRY_BYTES = 80;  // one entry of the directory
export const MOST_ENTRIES = 818;  // the most that a sound set file holds

// The bytes from the start of a set file to the end of a directory of `count` entries.
export const reach = (count) => HEADER_BYTES + ENTRY_BYTES * Math.max(0, count);

// The listing of --list --json read into what the page shows: the header's words as the text
// listing writes them, each entry's fields, the findings (each with its kind, the entries it
// names, its facts and its text), the lines under the table as --list prints them, and the
// verdict; null for what is no listing (a file that could not be read prints none).
export function readListing(json) {
  let d;
  try {
    d = JSON.parse(json);
  } catch {
    return null;
  }
  if (!d || typeof d !== 'object' || !Array.isArray(d.entries)) return null;
  const hex = (v) => `0x${v.toString(16).toUpperCase().padStart(4, '0')}`;
  const findings = d.findings || [];
  const lines = findings.map((f) => `finding: ${f.text}`);
  if (d.uncovered > 0) lines.push(`information: ${d.uncovered} bytes that no body covers`);
  return {
    version: d.version === null ? 'none' : hex(d.version), count: d.count === null ? 'no' : String(d.count),
    length: d.length, sound: d.sound === true, verdict: d.verdict || '', findings, lines,
    entries: d.entries.map((e) => ({
      index: e.index, reported: e.reported, short: e.short_name, drvsize: e.drvsize, body: e.body_length,
      drvaddr: e.drvaddr, date: e.date, time: e.time, class: e.class,
      manager: e.manager ? `${e.manager.family} ${e.manager.version}` : '', longName: e.long_name,
    })),
  };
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

// The command line of `action` (--extract or --delete) on `setArg` for the entries of `indexes`:
// chosen by their indices, so that every entry can be had, whatever its short name (blank, a
// path, control bytes, the name of another entry in another case). This is the one place that
// knows how a run is told its entries.
export const selecting = (action, setArg, indexes) => [action, '--entries', setArg, ...indexes.map(String)];

// What a file is, as its listing names it: empty, no set file at all, damaged, or sound; with
// what it is in words and what to do next.
export function fileState(name, listing, size) {
  const l = listing;
  const first = l.findings.length ? l.findings[0].text : '';
  const entries = `${l.entries.length} ${l.entries.length === 1 ? 'entry' : 'entries'}, ${size} bytes`;
  if (size === 0)
    return { kind: 'empty', text: `${name} is empty: a file of 0 bytes holds no set file.`,
             next: 'Open the set file itself; a copy of 0 bytes was cut off when it was made.' };
  if (l.findings.some((f) => ['no_version', 'no_count', 'wrong_version'].includes(f.kind)))
    return { kind: 'not-set', text: `${name} is no driver set file: ${first}.`,
             next: 'Open a Tabulon driver set file (.SET); this one is some other kind of file.' };
  if (!l.sound)
    return { kind: 'damaged', text: `${name}: ${entries}, damaged: ${first}${l.verdict ? ` (${l.verdict})` : ''}.`,
             next: 'Its whole drivers can still be taken out; a change that cannot rewrite it safely changes nothing. ' +
                   'Take the drivers out, or open a sound copy.' };
  return { kind: 'sound', text: `${name}: ${entries}, sound.`,
           next: 'Take drivers out, put drivers in, or keep its manager below.' };
}
