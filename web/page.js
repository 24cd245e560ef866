// The page's code. Each thing a user does is one run of the program, in an instance of its own
// on a file system in memory that holds the set file and what the run needs; what the run prints
// is shown, and what it writes is taken back. Nothing leaves the page.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const HEADER_BYTES = 4;  // the version word and the entry count
  const ENTRY_BYTES = 80;  // one entry of the directory
  const MOST_ENTRIES = 818;  // the most that a sound set file holds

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
  async function run({ files, times = {}, args, cwd = '/set', input = '', collect = () => null }) {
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

  // What is open: the file's own name, the name it has for the program (the set file's extension
  // is .SET), the file, its bytes once a run needs them all, its listing, and whether it has
  // changed since it was opened or saved.
  const state = { name: '', setName: '', file: null, bytes: null, listing: null, changed: false };
  const setPath = () => '/set/' + state.setName;
  const setArg = () => (state.setName.startsWith('-') ? './' : '') + state.setName;
  async function setFiles() {
    if (!state.bytes) state.bytes = new Uint8Array(await state.file.arrayBuffer());
    return { [setPath()]: state.bytes };
  }

  // What a listing reads: the header and the directory, in a file of the set file's length whose
  // bodies are not read (a listing never reads them), so that a large set file lists at once.
  async function directoryOnly() {
    if (state.bytes) return { [setPath()]: state.bytes };
    const reach = (count) => HEADER_BYTES + ENTRY_BYTES * Math.max(0, count);
    let directory = new Uint8Array(await state.file.slice(0, reach(MOST_ENTRIES)).arrayBuffer());
    const count = directory.length >= HEADER_BYTES ? new DataView(directory.buffer).getInt16(2, true) : 0;
    if (count > MOST_ENTRIES) directory = new Uint8Array(await state.file.slice(0, reach(count)).arrayBuffer());
    const image = new Uint8Array(state.file.size);
    image.set(directory.subarray(0, Math.min(directory.length, reach(count))));
    return { [setPath()]: image };
  }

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
    const result = await run({ files: await directoryOnly(), args: ['--list', setArg()] });
    if (result.status === null || !/ entries, \d+ bytes\n/.test(result.out)) {
      $('view').hidden = true;
      showSaid('The listing', result);
      say('error', `${state.name} cannot be shown: ${(result.err || result.out).trim()} ` +
                   'Open another set file.');
      return false;
    }
    state.listing = parseListing(result.out);
    if (performance.getEntriesByName('vordant-open', 'mark').length) performance.measure('vordant-listed', 'vordant-open');
    render();
    sayOpen();
    return true;
  }

  const escape = (text) => String(text).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

  function rowHtml(e) {
    const name = escape(e.short.trim());
    const cells = [e.index + (e.reported ? ' *' : ''), e.short, e.drvsize, e.body, e.drvaddr, e.date, e.time,
                   e.class, e.manager, e.longName]
      .map((v, i) => `<td${i >= 2 && i <= 4 ? ' class="num"' : ''}>${escape(v)}</td>`).join('');
    return `<tr${e.reported ? ' class="reported"' : ''}>${cells}` +
      `<td><button type="button" data-name="${name}" aria-label="Download entry ${e.index}, ${name}, as a driver file">${name}.DRV</button></td>` +
      `<td><input type="checkbox" value="${name}" aria-label="Delete entry ${e.index}, ${name}"></td></tr>`;
  }

  // Rows parsed apart from the page, then put in at once.
  function rows(entries) {
    const template = document.createElement('template');
    template.innerHTML = `<table><tbody>${entries.map(rowHtml).join('')}</tbody></table>`;
    const fragment = document.createDocumentFragment();
    fragment.append(...template.content.querySelector('tbody').children);
    return fragment;
  }

  // The rows go in at once up to a screenful, the rest in pieces after it: a large set file is
  // shown at once and stays answerable while its table fills.
  const FIRST_ROWS = 60, MORE_ROWS = 400;
  let filling = 0;
  function render() {
    const l = state.listing;
    $('view').hidden = false;
    $('summary').textContent = `${state.name}: version word ${l.version}, ${l.count} entries ` +
      `in its count, ${l.entries.length} in its directory, ${l.length} bytes.`;
    const body = $('entries').tBodies[0];
    $('entries').classList.toggle('long', l.entries.length > FIRST_ROWS);
    const fill = ++filling;
    body.replaceChildren(rows(l.entries.slice(0, FIRST_ROWS)));
    $('entries').dataset.complete = l.entries.length <= FIRST_ROWS ? 'yes' : 'no';
    const more = (from) => {
      if (fill !== filling) return;  // another listing has taken the table
      body.append(rows(l.entries.slice(from, from + MORE_ROWS)));
      if (from + MORE_ROWS < l.entries.length) setTimeout(() => more(from + MORE_ROWS));
      else {
        $('entries').dataset.complete = 'yes';
        if (performance.getEntriesByName('vordant-open', 'mark').length) performance.measure('vordant-table', 'vordant-open');
      }
    };
    if (l.entries.length > FIRST_ROWS) setTimeout(() => more(FIRST_ROWS));
    $('findings').innerHTML = [...l.findings, l.verdict].map((f) =>
      `<li${f.startsWith('finding: ') || f.startsWith('not sound') ? ' class="finding"' : ''}>${escape(f)}</li>`).join('');
    renderMap();
  }

  $('entries').tBodies[0].addEventListener('click', (event) => {
    const button = event.target.closest('button[data-name]');
    if (button) busy(() => extract([button.dataset.name]));
  });

  // The map: the file's bytes cut where a part begins or ends; each piece is the header, the
  // directory, a body, bytes of no body, an overlap, or a body past the end of the file.
  function renderMap() {
    const l = state.listing;
    const length = state.file.size;
    const parts = [{ from: 0, to: Math.min(HEADER_BYTES, length), what: 'the header (version word and entry count)', kind: 'header' }];
    const directoryEnd = Math.min(length, HEADER_BYTES + ENTRY_BYTES * l.entries.length);
    if (directoryEnd > HEADER_BYTES)
      parts.push({ from: HEADER_BYTES, to: directoryEnd, what: `the directory, ${l.entries.length} entries`, kind: 'directory' });
    for (const e of l.entries) {
      const from = Math.max(0, e.drvaddr), to = Math.max(0, e.drvaddr + e.body);
      if (to > from)
        parts.push({ from, to, entry: e, kind: e.manager ? 'manager' : 'body',
                     get what() { return `the body of entry ${this.entry.index}, ${this.entry.short.trim()}`; } });
    }
    const end = Math.max(length, ...parts.map((p) => p.to));
    // One pass along the bytes: where a part begins it joins the parts over the bytes, where it
    // ends it leaves them; between two such places the bytes are what the parts over them make.
    const real = parts.filter((p) => p.to > p.from);
    const starts = [...real].sort((x, y) => x.from - y.from), ends = [...real].sort((x, y) => x.to - y.to);
    const cuts = new Float64Array(2 * real.length + 3);
    real.forEach((p, i) => { cuts[2 * i] = p.from; cuts[2 * i + 1] = p.to; });
    cuts.set([0, length, end], 2 * real.length);
    cuts.sort();
    const over = new Set();
    let nextStart = 0, nextEnd = 0;
    const pieces = [];
    for (let c = 0; c + 1 < cuts.length; ++c) {
      const from = cuts[c], to = cuts[c + 1];
      if (to === from) continue;
      while (nextEnd < ends.length && ends[nextEnd].to <= from) over.delete(ends[nextEnd++]);
      while (nextStart < starts.length && starts[nextStart].from <= from) over.add(starts[nextStart++]);
      const here = [...over];
      if (from >= length && !here.length) continue;
      const kind = from >= length ? 'beyond' : !here.length ? 'gap' : here.length > 1 ? 'overlap' : here[0].kind;
      const last = pieces[pieces.length - 1];
      if (last && last.kind === kind && last.here.length === here.length && last.here.every((p, k) => p === here[k]))
        last.to = to;
      else pieces.push({ from, to, kind, here });
    }
    // One bar, its parts as stops of one gradient; one tab stop, a slider over the parts.
    const colour = { header: '--header', directory: '--directory', body: '--body', manager: '--manager',
                     gap: '--gap', overlap: '--bad', beyond: '--bad' };
    // Bodies side by side take two shades in turn, so that each stands apart from the next.
    let bodies = 0;
    const stops = pieces.map((p) => {
      const shade = p.kind === 'body' && bodies++ % 2 ? '--body-next' : colour[p.kind];
      return `var(${shade}) ${(100 * p.from) / end}% ${(100 * p.to) / end}%`;
    });
    const map = $('map');
    map.style.background = `linear-gradient(to right, ${stops.join(', ')})`;
    map.pieces = pieces;
    map.end = end;
    map.setAttribute('aria-valuemax', String(pieces.length - 1));
    point(0, false);
    $('map-note').textContent = pieces.some((p) => p.kind === 'overlap' || p.kind === 'beyond')
      ? 'Some bodies overlap or lie past the end of the file (in red). Tab to the map and move with the arrow keys.'
      : 'Tab to the map and move through its parts with the arrow keys, or point at them.';
  }

  // The part of the map at hand: marked on the bar, named below it and to a screen reader.
  function point(i, say = true) {
    const map = $('map');
    const p = map.pieces[i];
    const parts = p.here.map((h) => h.what).join(' and ');
    const what = { beyond: `past the end of the file: ${parts}`, gap: 'no body', overlap: `an overlap of ${parts}` }[p.kind] || parts;
    const text = `bytes ${p.from} to ${p.to - 1}: ${what}`;
    map.at = i;
    map.setAttribute('aria-valuenow', String(i));
    map.setAttribute('aria-valuetext', text);
    map.title = text;
    const mark = $('map-mark');
    mark.style.left = `${(100 * p.from) / map.end}%`;
    mark.style.width = `max(3px, ${(100 * (p.to - p.from)) / map.end}%)`;
    if (say) $('map-note').textContent = text;
  }

  $('map').addEventListener('focus', () => point($('map').at));
  $('map').addEventListener('mousemove', (event) => {
    const map = $('map');
    const box = map.getBoundingClientRect();
    const byte = ((event.clientX - box.left) / box.width) * map.end;
    const i = map.pieces.findIndex((p) => byte < p.to);
    if (i >= 0 && i !== map.at) point(i);
  });
  $('map').addEventListener('keydown', (event) => {
    const map = $('map');
    const last = map.pieces.length - 1;
    const next = { ArrowRight: map.at + 1, ArrowDown: map.at + 1, ArrowLeft: map.at - 1, ArrowUp: map.at - 1,
                   Home: 0, End: last }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    point(Math.max(0, Math.min(last, next)));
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
    const result = await run({ files: await setFiles(), cwd: '/out', args: ['--extract', `../set/${state.setName}`, ...names],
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
  async function change(title, args, extraFiles = {}, input = '', times = {}) {
    const result = await run({ files: { ...(await setFiles()), ...extraFiles }, times, args, input,
                               collect: (fs) => fs.readFile(setPath()) });
    showSaid(title, result);
    const changed = result.taken && !same(result.taken, state.bytes);
    if (changed) {
      state.bytes = result.taken;
      state.file = new Blob([result.taken]);
      state.changed = true;
    }
    if (!(await list())) return;
    if (!changed && result.status !== 0) {
      // The reason: the first line on standard error, else the last one printed.
      const errors = result.err.split('\n').filter((l) => l.trim());
      const printed = result.out.split('\n').filter((l) => l.trim());
      const reason = errors.length ? errors[0] : printed.length ? printed[printed.length - 1] : 'the program failed';
      say('error', `Nothing was changed: ${reason.trim()} ` +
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
    performance.mark('vordant-open');
    say('loaded', `Opening ${file.name}...`);
    state.name = file.name;
    state.setName = programName(file.name);
    state.file = file;
    state.bytes = null;
    state.changed = false;
    $('said').hidden = true;
    await list();
    performance.measure('vordant-open', 'vordant-open');  // the benchmark's measure: opened and shown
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
    download(state.name, state.file);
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
      // Beside the set file under their own names, as the program names them; one that has the
      // set file's name, or its temporary file's, apart.
      const apart = (n) => [state.setName.toLowerCase(), '__temp__._$_'].includes(n.toLowerCase());
      const where = (f) => (apart(f.name) ? `../drv/${f.name}` : f.name.startsWith('-') ? `./${f.name}` : f.name);
      // Each with its file's modification time, which its entry takes as its date, as it does
      // from a disk.
      const drivers = {}, times = {};
      for (const f of files) {
        const path = (apart(f.name) ? '/drv/' : '/set/') + f.name;
        drivers[path] = new Uint8Array(await f.arrayBuffer());
        times[path] = f.lastModified;
      }
      await change(`Adding ${files.map((f) => f.name).join(' ')}`, ['--add', setArg(), ...files.map(where)], drivers,
                   '', times);
    });
  });
  $('update').addEventListener('click', () => busy(() =>
    change(`Updating for Release ${$('release').value.slice(1)}`, [setArg(), $('release').value, '/V'], {}, '\r')));
  $('remove').addEventListener('click', () => busy(() =>
    change('Removing the manager', [setArg(), '/D', '/V'], {}, '\r')));
  $('check').addEventListener('click', () => busy(async () => {
    showSaid('Checking the manager', await run({ files: await directoryOnly(), args: [setArg(), '/C', '/V'] }));
  }));
  // The module starts with the page: compiled, and run once on a set file of its own as large
  // as a listing gets, so that the code of a listing is ready, and fast, before a set file is
  // chosen.
  performance.mark('vordant-module');
  const warm = new Uint8Array(HEADER_BYTES + ENTRY_BYTES * MOST_ENTRIES);
  warm.set([0x00, 0x01, MOST_ENTRIES & 0xFF, MOST_ENTRIES >> 8]);  // version 0x0100, blank entries
  programModule().then(() => run({ files: { '/set/WARM.SET': warm }, args: ['--list', 'WARM.SET'] }))
    .then(() => performance.measure('vordant-module', 'vordant-module'));

  window.addEventListener('beforeunload', (event) => {
    if (state.changed) event.preventDefault();
  });
})();
