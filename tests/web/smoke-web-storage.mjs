// The page when the browser lets it down: no IndexedDB at all, a loader.js that never comes, and a
// kept record that is damaged. scripts/smoke-web serves the page. Arguments: the server's address.
// PLOMEK_WEB_TOOLS is where playwright-core is.
import { createRequire } from 'node:module';
import path from 'node:path';
import { check, failed, launchOptions, startGame } from './web-page.mjs';

const { chromium } = createRequire(path.join(process.env.PLOMEK_WEB_TOOLS, 'tools.js'))('playwright-core');
const [base] = process.argv.slice(2);
const game = base + '/game/index.html';

const framesCome = (page) => startGame(page);

// Esc, and the page's word that the game has ended.
async function endsWithNote(page) {
  await page.keyboard.down('Escape');
  await page.waitForTimeout(100);
  await page.keyboard.up('Escape');
  return page.waitForFunction(() => /The game has ended/.test(document.getElementById('note').textContent) &&
    !document.getElementById('note').hidden, null, { timeout: 5000 }).then(() => true, () => false);
}

// Frames shown, then the game's first key: the start card, where there is one, waits for it.
async function play(page) {
  await page.locator('#screen').focus().catch(() => {});
  await page.keyboard.down('ArrowUp');
  await page.waitForTimeout(400);
  await page.keyboard.up('ArrowUp');
}

async function withoutIndexedDB(browser) {
  const context = await browser.newContext({ viewport: { width: 640, height: 480 }, serviceWorkers: 'block' });
  await context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { configurable: true, get: () => undefined });
  });
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push('page error: ' + e.message));
  try {
    await page.goto(game);
    const started = await framesCome(page);
    const said = lines.filter((l) => /plomek/.test(l) && /stor|kept|IndexedDB/i.test(l));
    const note = await page.evaluate(() => { const n = document.getElementById('kept'); return n && !n.hidden ? n.textContent : ''; });
    check(started && said.length === 1 && /not kept|nothing is kept/i.test(note) && !lines.some((l) => /abort|page error/i.test(l)),
      `without IndexedDB the game starts, says so once on the console and on the page ("${said.join(' | ')}"; "${note}")`);
    if (started) {
      await play(page);
      check(await endsWithNote(page), 'without IndexedDB the game still ends with the page\'s word');
    }
  } finally {
    await context.close();
  }
}

async function stalledLoader(browser) {
  const context = await browser.newContext({ viewport: { width: 640, height: 480 }, serviceWorkers: 'block' });
  await context.route('**/loader.js', () => { /* never answered */ });
  const page = await context.newPage();
  try {
    const t0 = Date.now();
    await page.goto(game + '?timeout=3', { waitUntil: 'commit' });
    const said = await page.waitForFunction(() => /could not load/.test(document.getElementById('note').textContent), null,
      { timeout: 8000 }).then(() => page.locator('#note').textContent(), () => '(nothing after 8 s)');
    const seconds = (Date.now() - t0) / 1000;
    check(/loader\.js/.test(said) && seconds < 6, `a loader.js that never comes is named within 3 s (${seconds.toFixed(1)} s: "${said}")`);
  } finally {
    await context.close();
  }
}

// A record of the kept folder whose timestamp is no date: the game plays, saves and ends all the
// same, and what it kept is there after a reload.
async function damagedRecord(browser) {
  const context = await browser.newContext({ viewport: { width: 640, height: 480 }, serviceWorkers: 'block' });
  const page = await context.newPage();
  const lines = [];
  page.on('pageerror', (e) => lines.push('page error: ' + e.message));
  try {
    await page.goto(game);
    if (!await framesCome(page)) { check(false, 'a damaged record: the first visit shows no frames'); return; }
    const damaged = await page.evaluate(() => new Promise((done) => {
      const open = indexedDB.open('/plomek');
      open.onerror = () => done('could not open: ' + open.error);
      open.onsuccess = () => {
        const db = open.result;
        const names = Array.from(db.objectStoreNames);
        if (!names.includes('FILE_DATA')) { done('no store: ' + names); return; }
        const t = db.transaction(['FILE_DATA'], 'readwrite');
        const store = t.objectStore('FILE_DATA');
        store.put({ timestamp: 'yesterday', mode: 33188, contents: new Uint8Array([49]) }, '/plomek/data/odd');
        store.put({ timestamp: 12345, mode: 16877 }, '/plomek/data/old');
        t.oncomplete = () => { db.close(); done('ok'); };
        t.onerror = () => done('could not write: ' + t.error);
      };
    }));
    check(damaged === 'ok', `two damaged records put in the page's storage (${damaged})`);
    await page.reload();
    const started = await framesCome(page);
    if (started) await play(page);
    check(started && await endsWithNote(page) && !lines.length,
      `with damaged records the game plays, saves and ends with the page's word${lines.length ? ': ' + lines.join(' | ') : ''}`);
    await page.waitForTimeout(300);
    await page.reload();
    const again = await framesCome(page);
    const best = again ? await page.evaluate(() =>
      Array.from(document.getElementById('screen').getContext('2d').getImageData(30, 258, 80, 16).data)) : [];
    let yellow = 0;
    for (let i = 0; i < best.length; i += 4) yellow += best[i] > 200 && best[i + 1] > 200 && best[i + 2] < 80;
    check(yellow > 20, `and the score saved past them is kept (${yellow} yellow pixels in BEST)`);
  } finally {
    await context.close();
  }
}

(async () => {
  const browser = await chromium.launch(launchOptions);
  try {
    await withoutIndexedDB(browser);
    await stalledLoader(browser);
    await damagedRecord(browser);
  } finally {
    await browser.close();
  }
  process.exit(failed() ? 1 : 0);
})().catch((e) => { console.error('smoke-web:', e); process.exit(1); });
