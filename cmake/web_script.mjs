// The page's script: the page's code, and the code of its worker (the program's glue, its
// WebAssembly module as base64, and the worker's modules). Both are ES modules (web/*.mjs), put
// into the one script that a page opened from file:// may load: each module becomes a function of
// its own that gives its exports, in the order they import each other, the entry module last. The
// worker's part is the function vordantWorker, whose source the page gives its worker as a Blob
// URL (a page from file:// may start a worker from no file).
// Usage: node web_script.mjs GLUE MODULE PAGE_ENTRY WORKER_ENTRY OUT
import fs from 'node:fs';
import path from 'node:path';

const [glue, wasm, entry, workerEntry, out] = process.argv.slice(2);
const fail = (what) => { console.error(`web_script: ${what}`); process.exit(1); };

// The forms of import and export that the modules use; anything else is refused, so that no
// module means in the script something other than what it means to node.
const IMPORT = /^import \{([^}]*)\} from '\.\/([\w-]+\.mjs)';\n/gm;
const EXPORT = /^export (?:async function|function|const|let|class) ([\w$]+)/gm;
const variable = (file) => `module_${path.basename(file, '.mjs').replace(/\W/g, '_')}`;

// The modules of one entry, each a function of its own, in the order they import each other.
function bundle(entryFile) {
  const done = new Map();  // the file, and whether its function is written
  const parts = [];
  const add = (file) => {
    if (done.has(file)) {
      if (!done.get(file)) fail(`${file} imports itself, through the modules it imports`);
      return;
    }
    done.set(file, false);
    let text = fs.readFileSync(file, 'utf8');
    text = text.replace(IMPORT, (_, names, from) => {
      const list = names.split(',').map((n) => n.trim()).filter((n) => n);
      if (list.some((n) => !/^[\w$]+$/.test(n))) fail(`${file}: import { ${names.trim()} }: only plain names`);
      const source = path.join(path.dirname(file), from);
      add(source);
      return `const { ${list.join(', ')} } = ${variable(source)};\n`;
    });
    const exports = [...text.matchAll(EXPORT)].map((m) => m[1]);
    text = text.replace(EXPORT, (m) => m.slice('export '.length));
    const stray = /^(import|export)\b.*$/m.exec(text);
    if (stray) fail(`${file}: a form the page's script does not take: ${stray[0]}`);
    parts.push(`// ${path.basename(file)}\nconst ${variable(file)} = (() => {\n'use strict';\n${text}` +
               `return { ${exports.join(', ')} };\n})();\n`);
    done.set(file, true);
  };
  add(entryFile);
  return parts.join('');
}

const module = fs.readFileSync(wasm);
fs.writeFileSync(`${out}.tmp`, `function vordantWorker() {\n${fs.readFileSync(glue, 'utf8')}\n` +
                               `const vordantModuleBase64 = '${module.toString('base64')}';\n` +
                               `${bundle(path.resolve(workerEntry))}}\n` +
                               `if (typeof document !== 'undefined') (() => {\n${bundle(path.resolve(entry))}})();\n`);
fs.renameSync(`${out}.tmp`, out);
console.log(`-- the module: ${module.length} bytes`);
