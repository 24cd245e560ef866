// The browsers that make check-web drives: Chromium through the DevTools protocol and Firefox ESR
// through WebDriver BiDi, each launched with a profile of its own and its downloads going into a
// directory of the check's, and the downloads of an action waited for as each browser tells them.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.join(process.cwd(), 'package.json'));
const puppeteer = require('puppeteer-core');

export const BROWSERS = ['chromium', 'firefox'];

// Launches `kind`; gives the browser and `downloaded(count, action)`, which runs the action and
// gives the names and bytes of the `count` files it downloaded (`fail` told when they are not).
export async function launch(kind, work, fail) {
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads, { recursive: true });
  const clear = () => { for (const f of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, f)); };
  const until = () => Date.now() + 20000;
  const pause = () => new Promise((r) => setTimeout(r, 50));
  const read = (names) => names.map((name) => ({ name, bytes: fs.readFileSync(path.join(downloads, name)) }));

  if (kind === 'firefox') {
    // The downloads saved where the preferences say, without a question; a file being written
    // is NAME.part beside its name until it is whole.
    const browser = await puppeteer.launch({
      browser: 'firefox', protocol: 'webDriverBiDi', headless: true,
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      userDataDir: path.join(work, 'profile'),
      extraPrefsFirefox: {
        'browser.download.folderList': 2, 'browser.download.dir': downloads, 'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false, 'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.alwaysOpenPanel': false,
      },
    });
    async function downloaded(count, action) {
      clear();
      await action();
      const end = until();
      let names = [], sizes = '', steady = 0;
      while (Date.now() < end) {
        await pause();
        const all = fs.readdirSync(downloads);
        names = all.filter((n) => !n.endsWith('.part') && !all.includes(`${n}.part`));
        const now = names.map((n) => `${n}:${fs.statSync(path.join(downloads, n)).size}`).join(' ');
        steady = names.length === count && all.length === count && now === sizes ? steady + 1 : 0;
        sizes = now;
        if (steady >= 4) break;
      }
      if (names.length !== count) fail(`${names.length} downloads instead of ${count}`);
      return read(names.sort((a, b) => fs.statSync(path.join(downloads, a)).mtimeMs - fs.statSync(path.join(downloads, b)).mtimeMs));
    }
    return { browser, downloaded };
  }

  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', `--user-data-dir=${path.join(work, 'profile')}`],
  });
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  const begun = new Map(), done = new Set();
  cdp.on('Browser.downloadWillBegin', (e) => begun.set(e.guid, e.suggestedFilename));
  cdp.on('Browser.downloadProgress', (e) => { if (e.state === 'completed') done.add(e.guid); });
  async function downloaded(count, action) {
    begun.clear();
    done.clear();
    clear();
    await action();
    const end = until();
    while ((done.size < count || [...begun.keys()].some((g) => !done.has(g))) && Date.now() < end) await pause();
    if (done.size !== count) fail(`${done.size} downloads instead of ${count}`);
    return read([...begun.values()]);
  }
  return { browser, downloaded };
}
