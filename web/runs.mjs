// The runs of the program: its module compiled once, and each run an instance of its own on a file
// system in memory that holds what the run needs. The page's script defines createVordant (the
// program's glue) and vordantModuleBase64 (its module) before this code.
let compiled = null;
export function programModule() {
  if (!compiled) {
    const text = atob(vordantModuleBase64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    compiled = WebAssembly.compile(bytes);
  }
  return compiled;
}

const decode = (bytes) => new TextDecoder().decode(new Uint8Array(bytes));

// One run: the files to put in place ({path: bytes}), the arguments, the working directory and
// the input. Gives the status, what was printed, and what `collect` takes from the file system.
export async function run({ files, times = {}, args, cwd = '/set', input = '', collect = () => null }) {
  const wasm = await programModule();
  const keys = new TextEncoder().encode(input);
  let at = 0;
  const program = await createVordant({
    noInitialRun: true,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance));
      return {};
    },
    preRun: [(m) => m.FS.init(() => (at < keys.length ? keys[at++] : null), null, null)],
  });
  const fs = program.FS;
  // Standard output and error are files of the run's own, as when they are redirected: a
  // listing goes out in large writes, not a byte at a time.
  for (const [fd, name] of [[1, '/stdout'], [2, '/stderr']]) {
    fs.close(fs.streams[fd]);
    if (fs.open(name, 'w').fd !== fd) throw new Error(`standard stream ${fd} cannot be set up`);
  }
  for (const dir of ['/set', '/drv', '/out']) fs.mkdir(dir);
  for (const [path, bytes] of Object.entries(files)) fs.writeFile(path, bytes, { canOwn: true });
  for (const [path, time] of Object.entries(times)) fs.utime(path, time, time);  // a driver's own date
  fs.chdir(cwd);
  let status;
  let stopped = '';
  try {
    status = program.callMain(args) & 0xFF;
  } catch (e) {
    status = null;
    stopped = `The program stopped: ${e}\n`;
  }
  const printed = (name) => decode(fs.readFile(name));
  if (status === null) return { status, out: printed('/stdout'), err: printed('/stderr') + stopped };
  return { status, out: printed('/stdout'), err: printed('/stderr'), taken: collect(fs) };
}

// For `collect`: the files that a run wrote into a directory, with their modification times.
export const filesIn = (dir) => (fs) => fs.readdir(dir).filter((n) => n !== '.' && n !== '..')
  .map((name) => ({ name, bytes: fs.readFile(`${dir}/${name}`), time: fs.stat(`${dir}/${name}`).mtime }));
