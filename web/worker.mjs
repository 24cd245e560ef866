// The page's worker: the program's runs, off the page's thread. It holds the set file open (the
// file as chosen, mounted and read only where a run reads it, or its bytes once a run needed them
// all or wrote it anew), and each run is an instance of the module of its own on a file system in
// memory. Its part of the page's script defines createVordant (the program's glue) and
// vordantModuleBase64 (its module) before this code.
import { keptBlob } from './kept.mjs';
import { MOST_ENTRIES, blankSet } from './listing.mjs';
import { zip } from './zip.mjs';

let compiled = null;
function programModule() {
  if (!compiled) {
    const text = atob(vordantModuleBase64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    compiled = WebAssembly.compile(bytes);
  }
  return compiled;
}

// The set file of the request at hand, as the page lends it: its name for the program, and the
// file as chosen (read where a run reads it, through the browser) or its bytes, which the page
// hands over without a copy and gets back with the answer, the same or those of a new set file.
let lent = null;
const SET_DIR = '/set';
const setPath = () => `${SET_DIR}/${lent.name}`;
const setSize = () => (lent.bytes ? lent.bytes.length : lent.file ? lent.file.size : 0);

// Where the time of a request goes, in milliseconds, phase by phase.
let phases = {};
const timed = (phase, work) => {
  const start = performance.now();
  try {
    return work();
  } finally {
    phases[phase] = (phases[phase] || 0) + performance.now() - start;
  }
};
const timedUntil = async (phase, work) => {
  const start = performance.now();
  try {
    return await work();
  } finally {
    phases[phase] = (phases[phase] || 0) + performance.now() - start;
  }
};
const told = (id, phase) => postMessage({ id, phase });

const decode = (bytes) => new TextDecoder().decode(bytes);
// A file's bytes where the file system keeps them, without a copy; the instance is not used again.
function bytesOf(fs, path) {
  const node = fs.lookupPath(path).node;
  const c = node.contents;  // a file written whole in one write holds an Int8Array of the heap
  return c ? new Uint8Array(c.buffer, c.byteOffset, node.usedBytes) : new Uint8Array(0);
}
// Bytes that no one needs any more given back at once: a buffer of tens of megabytes left to the
// collector may stay for many runs (a worker collects when it allocates, and seldom then).
function release(bytes) {
  const b = bytes && bytes.buffer;
  if (b && typeof b.transfer === 'function' && !b.detached && b.byteLength > 0) b.transfer(0);
}

// One run. The set file is put in SET_DIR, the working directory, beside the driver files
// ({name: {file, time}}); `whole` says whether the run reads the bodies, which a file as chosen
// is then read for at once (read where each body lies, it costs a read of the browser's for each:
// an extraction of the largest set file 770 ms, not 90), and its bytes go back to the page.
// Gives the status, what was printed, and the file system.
async function run(id, { args, input = '', drivers = {}, whole = false }) {
  const wasm = await programModule();
  if (whole && lent.file) {
    told(id, 'reading the set file');
    lent.bytes = timed('read the set file', () => new Uint8Array(new FileReaderSync().readAsArrayBuffer(lent.file)));
    lent.file = null;
  }
  const keys = new TextEncoder().encode(input);
  let at = 0;
  const program = await timed('instantiate', () => createVordant({
    noInitialRun: true,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance));
      return {};
    },
    preRun: [(m) => m.FS.init(() => (at < keys.length ? keys[at++] : null), null, null)],
  }));
  const fs = program.FS;
  // A file that grows, as the new set file does, grows by doubling and at once to about the
  // size of the set file lent, not by an eighth at a time with each step a copy of it all.
  const memory = fs.filesystems.MEMFS;
  const hint = lent ? setSize() + (128 << 10) : 0;
  memory.expandFileStorage = (node, wanted) => {
    const had = node.contents ? node.contents.length : 0;
    if (had >= wanted) return;
    const room = Math.max(wanted, 2 * had, 256, had >= (1 << 20) ? hint : 0);
    const old = node.contents;
    node.contents = new Uint8Array(room);
    if (node.usedBytes > 0) node.contents.set(old.subarray(0, node.usedBytes));
    if (had >= (1 << 20) && !(lent && lent.bytes && old.buffer === lent.bytes.buffer)) release(old);
  };
  const setNode = timed('file system', () => {
    // Standard output and error are files of the run's own, as when they are redirected: a
    // listing goes out in large writes, not a byte at a time.
    for (const [fd, name] of [[1, '/stdout'], [2, '/stderr']]) {
      fs.close(fs.streams[fd]);
      if (fs.open(name, 'w').fd !== fd) throw new Error(`standard stream ${fd} cannot be set up`);
    }
    fs.mkdir(SET_DIR);
    fs.mkdir('/drv');  // a driver that has the set file's name, apart from it
    if (!lent) {
      // no set file: a run that names none
    } else if (lent.bytes) {
      fs.writeFile(setPath(), lent.bytes, { canOwn: true });  // only read: the run writes a new file
    } else {
      // The file as chosen, read where the run reads it: a listing or a check reads only the
      // header and the directory. Beside the drivers under its name.
      fs.mkdir('/chosen');
      fs.mount(fs.filesystems.WORKERFS, { blobs: [{ name: lent.name, data: lent.file }] }, '/chosen');
      fs.symlink(`/chosen/${lent.name}`, setPath());
    }
    for (const [name, d] of Object.entries(drivers)) {
      fs.writeFile(`${SET_DIR}/${name}`, new Uint8Array(new FileReaderSync().readAsArrayBuffer(d.file)), { canOwn: true });
      fs.utime(`${SET_DIR}/${name}`, d.time, d.time);  // a driver's own date, which its entry takes
    }
    fs.chdir(SET_DIR);
    return lent ? fs.lookupPath(setPath()).node : null;
  });
  told(id, 'the program runs');
  let status;
  let stopped = '';
  timed('the run', () => {
    try {
      status = program.callMain(args) & 0xFF;
    } catch (e) {
      status = null;
      stopped = `The program stopped: ${e}\n`;
    }
  });
  const out = decode(bytesOf(fs, '/stdout')), err = decode(bytesOf(fs, '/stderr')) + stopped;
  return { status, out, err, fs, setNode };
}

// The requests of the page, each answered with its result and where its time went.
const requests = {
  // A run that reads the set file and changes nothing: a listing, a check; with the set file's
  // size.
  async look(id, { args }) {
    const r = await run(id, { args });
    return { status: r.status, out: r.out, err: r.err, size: r.fs.stat(setPath()).size };
  },
  // The drivers taken out, each a Blob with its time, or all of them in one zip, a Blob that the
  // browser keeps in a file (kept.mjs); each driver's bytes given back as soon as the zip's file
  // holds them, so that the drivers and the zip are never both whole in memory.
  async extract(id, { args, zipped }) {
    const r = await run(id, { args, whole: true });
    const written = timed('read back', () => (r.status === null ? [] : r.fs.readdir(SET_DIR))
      .filter((n) => n !== '.' && n !== '..' && n !== lent.name)
      .map((name) => ({ name, bytes: bytesOf(r.fs, `${SET_DIR}/${name}`), time: r.fs.stat(`${SET_DIR}/${name}`).mtime.getTime() })));
    if (written.length) told(id, zipped ? 'making the zip' : 'reading the drivers back');
    const files = zipped ? [] : timed('read back', () => written.map((f) => ({ name: f.name, blob: new Blob([f.bytes]), time: f.time })));
    const archive = zipped && written.length
      ? await timedUntil('zip', () => keptBlob(zip(written, (f) => release(f.bytes)), 'application/zip')) : null;
    if (!zipped) written.forEach((f) => release(f.bytes));
    return { status: r.status, out: r.out, err: r.err, names: written.map((f) => f.name), files, archive };
  },
  // A run that may write the set file anew: what it wrote becomes the set file lent, which goes
  // back to the page in place of the old one, whose bytes are given back.
  // `list`, the arguments of a listing run on the set file after it, whose answer comes with it.
  async change(id, { args, input, drivers, list }) {
    const r = await run(id, { args, input, drivers, whole: true });
    const result = { status: r.status, out: r.out, err: r.err, changed: false };
    timed('read back', () => {
      const node = r.status === null ? r.setNode : r.fs.lookupPath(setPath()).node;
      if (node === r.setNode) return;  // not replaced
      const bytes = bytesOf(r.fs, setPath());
      if (same(bytes, lent.bytes)) return release(bytes);
      release(lent.bytes);
      lent.bytes = bytes;
      result.changed = true;
    });
    if (list) result.listed = await requests.look(id, { args: list });
    return result;
  },
  // The module compiled, and run once on a set file of its own as large as a listing gets, so
  // that the code of a listing is ready, and fast, before a set file is chosen; with what it
  // printed, for the page's own code of a listing.
  async warm(id) {
    lent = { name: 'WARM.SET', file: null, bytes: blankSet(MOST_ENTRIES) };
    try {
      return { out: (await run(id, { args: ['--list', '--json', 'WARM.SET'] })).out, module: await programModule() };
    } finally {
      lent = null;
    }
  },
};

// Two files' bytes alike, compared four bytes at a time where both are so aligned.
function same(a, b) {
  if (a.length !== b.length) return false;
  const n = a.length >> 2;
  if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
    const x = new Int32Array(a.buffer, a.byteOffset, n), y = new Int32Array(b.buffer, b.byteOffset, n);
    for (let i = 0; i < n; ++i) if (x[i] !== y[i]) return false;
    for (let i = n * 4; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// Each request with the set file lent for it; the set file's bytes go back with the answer, or
// with its failure, whatever happened. One request at a time, in the order they came: the set
// file lent is the request's own.
async function answer({ id, request, set, ...given }) {
  phases = {};
  lent = set || null;
  let said;
  try {
    said = { id, result: await requests[request](id, given), phases };
  } catch (e) {
    said = { id, error: String(e && e.stack || e), phases };
  }
  const bytes = lent && lent.bytes && !lent.bytes.buffer.detached ? lent.bytes : null;
  lent = null;
  postMessage({ ...said, bytes }, bytes ? [bytes.buffer] : []);
}
let queue = Promise.resolve();
self.onmessage = ({ data }) => {
  if (data.module) compiled = Promise.resolve(data.module);  // as an earlier worker compiled it
  else queue = queue.then(() => answer(data));
};
