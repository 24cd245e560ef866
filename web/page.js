// The page's code. Each thing a user does is one run of the program, in an instance of its own
// on a file system in memory that holds the set file and what the run needs; what the run prints
// is shown, and what it writes is taken back. Nothing leaves the page.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const HEADER_BYTES = 4;  // the version word and the entry count
  const ENTRY_BYTES = 80;  // one entry of the directory

  // The program's module, compiled once; every run instantiates it anew.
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

  const decode = (bytes) => new TextDecoder().decode(new Uint8Array(bytes));

  // One run: the files to put in place ({path: bytes}), the arguments, the working directory and
  // the input. Gives the status, what was printed, and what `collect` takes from the file system.
  async function run({ files, args, cwd = '/set', input = '', collect = () => null }) {
    const wasm = await programModule();
    const out = [], err = [];
    const keys = new TextEncoder().encode(input);
    let at = 0;
    const program = await createVordant({
      noInitialRun: true,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance));
        return {};
      },
      preRun: [(m) => m.FS.init(() => (at < keys.length ? keys[at++] : null),
                                (c) => { if (c !== null) out.push(c); },
                                (c) => { if (c !== null) err.push(c); })],
    });
    const fs = program.FS;
    for (const dir of ['/set', '/drv', '/out']) fs.mkdir(dir);
    for (const [path, bytes] of Object.entries(files)) fs.writeFile(path, bytes);
    fs.chdir(cwd);
    let status;
    try {
      status = program.callMain(args) & 0xFF;
    } catch (e) {
      return { status: null, out: decode(out), err: decode(err) + `The program stopped: ${e}\n` };
    }
    return { status, out: decode(out), err: decode(err), taken: collect(fs) };
  }

  // What is open: the file's own name, the name it has for the program (the set file's extension
  // is .SET), its bytes, its listing, and whether it has changed since it was opened or saved.
  const state = { name: '', setName: '', bytes: null, listing: null, changed: false };
  const setPath = () => '/set/' + state.setName;
  const setArg = () => (state.setName.startsWith('-') ? './' : '') + state.setName;
  const setFiles = () => ({ [setPath()]: state.bytes });

  function programName(name) {
    if (/\.set$/i.test(name)) return name;
    const dot = name.lastIndexOf('.');
    return (dot > 0 ? name.slice(0, dot) : name) + '.SET';
  }

  function say(kind, text) {
    const box = $('state');
    box.dataset.state = kind;
    box.textContent = text;
  }

  function sayOpen() {
    const l = state.listing;
    const what = `${state.name}: ${l.entries.length} ${l.entries.length === 1 ? 'entry' : 'entries'}, ` +
                 `${l.length} bytes, ${l.sound ? 'sound' : l.verdict}.`;
    if (state.changed) say('changed', `${what} Changed and not yet saved: "Save the set file" keeps it.`);
    else say('loaded', `${what} Take drivers out, put drivers in, or keep its manager below.`);
  }

  function showSaid(title, result) {
    $('said').hidden = false;
    $('said-status').textContent = result.status === null ? title
      : `${title}: status ${result.status}, ${meaning(result.status)}.`;
    $('said-text').textContent = (result.out + result.err) || '(nothing printed)';
    $('said').scrollIntoView({ block: 'nearest' });
  }

  function meaning(status) {
    if (status === 0) return 'done';
    if (status === 1) return 'nothing was done, or no manager was found';
    if (status === 255) return 'the manager was removed';
    return `a manager of version ${Math.floor(status / 10)}.${status % 10} is there`;
  }

  // The listing of --list, read by its fixed columns.
  function parseListing(text) {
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

  async function list() {
    const result = await run({ files: setFiles(), args: ['--list', setArg()] });
    if (result.status === null || !/ entries, \d+ bytes\n/.test(result.out)) {
      $('view').hidden = true;
      showSaid('The listing', result);
      say('error', `${state.name} cannot be shown: ${(result.err || result.out).trim()} ` +
                   'Open another set file.');
      return false;
    }
    state.listing = parseListing(result.out);
    render();
    sayOpen();
    return true;
  }

  function render() {
    const l = state.listing;
    $('view').hidden = false;
    $('summary').textContent = `${state.name}: version word ${l.version}, ${l.count} entries ` +
      `in its count, ${l.entries.length} in its directory, ${l.length} bytes.`;
    const body = $('entries').tBodies[0];
    body.replaceChildren();
    for (const e of l.entries) {
      const row = body.insertRow();
      if (e.reported) row.className = 'reported';
      const cells = [e.index + (e.reported ? ' *' : ''), e.short, e.drvsize, e.body, e.drvaddr, e.date,
                     e.time, e.class, e.manager, e.longName];
      cells.forEach((v, i) => {
        const cell = row.insertCell();
        cell.textContent = v;
        if ([2, 3, 4].includes(i)) cell.className = 'num';
      });
      const get = document.createElement('button');
      get.type = 'button';
      get.textContent = `${e.short.trim()}.DRV`;
      get.setAttribute('aria-label', `Download entry ${e.index}, ${e.short.trim()}, as a driver file`);
      get.addEventListener('click', () => extract([e.short.trim()]));
      row.insertCell().append(get);
      const tick = document.createElement('input');
      tick.type = 'checkbox';
      tick.value = e.short.trim();
      tick.setAttribute('aria-label', `Delete entry ${e.index}, ${e.short.trim()}`);
      row.insertCell().append(tick);
    }
    const findings = $('findings');
    findings.replaceChildren();
    for (const f of [...l.findings, l.verdict]) {
      const item = document.createElement('li');
      item.textContent = f;
      if (f.startsWith('finding: ') || f.startsWith('not sound')) item.className = 'finding';
      findings.append(item);
    }
    renderMap();
  }

  // The map: the file's bytes cut where a part begins or ends; each piece is the header, the
  // directory, a body, bytes of no body, an overlap, or a body past the end of the file.
  function renderMap() {
    const l = state.listing;
    const length = state.bytes.length;
    const parts = [{ from: 0, to: Math.min(HEADER_BYTES, length), what: 'the header (version word and entry count)', kind: 'header' }];
    const directoryEnd = Math.min(length, HEADER_BYTES + ENTRY_BYTES * l.entries.length);
    if (directoryEnd > HEADER_BYTES)
      parts.push({ from: HEADER_BYTES, to: directoryEnd, what: `the directory, ${l.entries.length} entries`, kind: 'directory' });
    for (const e of l.entries) {
      const from = Math.max(0, e.drvaddr), to = Math.max(0, e.drvaddr + e.body);
      if (to > from)
        parts.push({ from, to, what: `the body of entry ${e.index}, ${e.short.trim()}`,
                     kind: e.manager ? 'manager' : 'body' });
    }
    const end = Math.max(length, ...parts.map((p) => p.to));
    const cuts = [...new Set([0, length, end, ...parts.flatMap((p) => [p.from, p.to])])].sort((a, b) => a - b);
    const pieces = [];
    for (let i = 0; i + 1 < cuts.length; ++i) {
      const from = cuts[i], to = cuts[i + 1];
      const over = parts.filter((p) => p.from <= from && p.to >= to);
      let kind, what;
      if (from >= length) {
        if (!over.length) continue;
        kind = 'beyond';
        what = `past the end of the file: ${over.map((p) => p.what).join(' and ')}`;
      } else if (!over.length) {
        kind = 'gap';
        what = 'no body';
      } else if (over.length > 1) {
        kind = 'overlap';
        what = `an overlap of ${over.map((p) => p.what).join(' and ')}`;
      } else {
        kind = over[0].kind;
        what = over[0].what;
      }
      const last = pieces[pieces.length - 1];
      if (last && last.kind === kind && last.what === what) last.to = to;
      else pieces.push({ from, to, kind, what });
    }
    const map = $('map');
    map.replaceChildren();
    pieces.forEach((p, i) => {
      const part = document.createElement('div');
      part.className = `part ${p.kind}`;
      part.style.width = `${(100 * (p.to - p.from)) / end}%`;
      const text = `bytes ${p.from} to ${p.to - 1}: ${p.what}`;
      part.title = text;
      part.setAttribute('role', 'img');
      part.setAttribute('aria-label', text);
      part.tabIndex = i === 0 ? 0 : -1;
      const note = () => { $('map-note').textContent = text; };
      part.addEventListener('focus', note);
      part.addEventListener('mouseenter', note);
      map.append(part);
    });
    $('map-note').textContent = pieces.some((p) => p.kind === 'overlap' || p.kind === 'beyond')
      ? 'Some bodies overlap or lie past the end of the file (striped red). Tab to the map and move with the arrow keys.'
      : 'Tab to the map and move through its parts with the arrow keys, or point at them.';
  }

  // The arrow keys move along the map's parts, one tab stop for them all.
  $('map').addEventListener('keydown', (event) => {
    const parts = [...$('map').children];
    const now = parts.indexOf(document.activeElement);
    if (now < 0) return;
    const next = { ArrowRight: now + 1, ArrowLeft: now - 1, Home: 0, End: parts.length - 1 }[event.key];
    if (next === undefined || next < 0 || next >= parts.length) return;
    event.preventDefault();
    parts[now].tabIndex = -1;
    parts[next].tabIndex = 0;
    parts[next].focus();
  });

  function download(name, bytes, type = 'application/octet-stream') {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The files that a run wrote into a directory, with their modification times.
  const filesIn = (dir) => (fs) => fs.readdir(dir).filter((n) => n !== '.' && n !== '..')
    .map((name) => ({ name, bytes: fs.readFile(`${dir}/${name}`), time: fs.stat(`${dir}/${name}`).mtime }));

  async function extract(names) {
    const result = await run({ files: setFiles(), cwd: '/out', args: ['--extract', `../set/${state.setName}`, ...names],
                               collect: filesIn('/out') });
    showSaid(names.length ? `Taking out ${names.join(' ')}` : 'Taking out every driver', result);
    const written = result.taken || [];
    if (names.length) {
      for (const f of written) download(f.name, f.bytes);
    } else if (written.length) {
      download(`${state.setName.replace(/\.set$/i, '')}-drivers.zip`, zip(written), 'application/zip');
    }
  }

  // A change: a run on the set file that writes it anew. What it wrote becomes what is open.
  async function change(title, args, extraFiles = {}, input = '') {
    const result = await run({ files: { ...setFiles(), ...extraFiles }, args, input,
                               collect: (fs) => fs.readFile(setPath()) });
    showSaid(title, result);
    const changed = result.taken && !same(result.taken, state.bytes);
    if (changed) {
      state.bytes = result.taken;
      state.changed = true;
    }
    if (!(await list())) return;
    if (!changed && result.status !== 0) {
      const lines = (result.err + result.out).split('\n').filter((l) => l.trim());
      say('error', `Nothing was changed: ${lines.length ? lines[lines.length - 1].trim() : 'the program failed'} ` +
                   '(all it said is below). Try other drivers or another release, or open another set file.');
    }
  }

  const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

  // A zip archive of files stored as they are, each with its modification time.
  function zip(files) {
    const table = new Uint32Array(256).map((_, n) => {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      return c >>> 0;
    });
    const crc32 = (bytes) => {
      let c = 0xFFFFFFFF;
      for (const b of bytes) c = table[(c ^ b) & 0xFF] ^ (c >>> 8);
      return (c ^ 0xFFFFFFFF) >>> 0;
    };
    const chunks = [], central = [];
    let offset = 0;
    for (const f of files) {
      const name = new TextEncoder().encode(f.name);
      const t = new Date(f.time);
      const time = (t.getHours() << 11) | (t.getMinutes() << 5) | (t.getSeconds() >> 1);
      const date = ((Math.max(1980, t.getFullYear()) - 1980) << 9) | ((t.getMonth() + 1) << 5) | t.getDate();
      const crc = crc32(f.bytes);
      const local = new DataView(new ArrayBuffer(30));
      [[0, 0x04034b50, 4], [4, 10, 2], [10, time, 2], [12, date, 2], [14, crc, 4], [18, f.bytes.length, 4],
       [22, f.bytes.length, 4], [26, name.length, 2]].forEach(([at, v, n]) =>
        n === 4 ? local.setUint32(at, v, true) : local.setUint16(at, v, true));
      const entry = new DataView(new ArrayBuffer(46));
      [[0, 0x02014b50, 4], [4, 20, 2], [6, 10, 2], [12, time, 2], [14, date, 2], [16, crc, 4],
       [20, f.bytes.length, 4], [24, f.bytes.length, 4], [28, name.length, 2], [42, offset, 4]].forEach(([at, v, n]) =>
        n === 4 ? entry.setUint32(at, v, true) : entry.setUint16(at, v, true));
      chunks.push(new Uint8Array(local.buffer), name, f.bytes);
      central.push(new Uint8Array(entry.buffer), name);
      offset += 30 + name.length + f.bytes.length;
    }
    const size = central.reduce((n, c) => n + c.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    [[0, 0x06054b50, 4], [8, files.length, 2], [10, files.length, 2], [12, size, 4], [16, offset, 4]]
      .forEach(([at, v, n]) => (n === 4 ? end.setUint32(at, v, true) : end.setUint16(at, v, true)));
    return new Blob([...chunks, ...central, new Uint8Array(end.buffer)]);
  }

  async function open(file) {
    if (state.changed && !confirm(`${state.name} has changed and is not saved. Open ${file.name} all the same?`)) return;
    say('loaded', `Opening ${file.name}...`);
    state.name = file.name;
    state.setName = programName(file.name);
    state.bytes = new Uint8Array(await file.arrayBuffer());
    state.changed = false;
    $('said').hidden = true;
    await list();
  }

  async function busy(action) {
    const buttons = [...document.querySelectorAll('button, input, select')];
    buttons.forEach((b) => { b.disabled = true; });
    try {
      await action();
    } catch (e) {
      say('error', `Something went wrong: ${e}. The file open is as it was; open it again to go on.`);
    } finally {
      buttons.forEach((b) => { b.disabled = false; });
    }
  }

  $('open-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) busy(() => open(file));
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) busy(() => open(file));
  });
  $('save').addEventListener('click', () => {
    download(state.name, state.bytes);
    state.changed = false;
    sayOpen();
  });
  $('extract-all').addEventListener('click', () => busy(() => extract([])));
  $('delete').addEventListener('click', () => busy(async () => {
    const names = [...$('entries').querySelectorAll('input:checked')].map((t) => t.value);
    if (!names.length) { say(state.changed ? 'changed' : 'loaded', 'Tick the entries to delete first.'); return; }
    await change(`Deleting ${names.join(' ')}`, ['--delete', setArg(), ...names]);
  }));
  $('add-files').addEventListener('change', (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    if (!files.length) return;
    busy(async () => {
      const drivers = {};
      for (const f of files) drivers[`/drv/${f.name}`] = new Uint8Array(await f.arrayBuffer());
      await change(`Adding ${files.map((f) => f.name).join(' ')}`,
                   ['--add', setArg(), ...files.map((f) => `../drv/${f.name}`)], drivers);
    });
  });
  $('update').addEventListener('click', () => busy(() =>
    change(`Updating for Release ${$('release').value.slice(1)}`, [setArg(), $('release').value, '/V'])));
  $('remove').addEventListener('click', () => busy(() =>
    change('Removing the manager', [setArg(), '/D', '/V'], {}, '\r')));
  $('check').addEventListener('click', () => busy(async () => {
    showSaid('Checking the manager', await run({ files: setFiles(), args: [setArg(), '/C', '/V'] }));
  }));
  window.addEventListener('beforeunload', (event) => {
    if (state.changed) event.preventDefault();
  });
})();
