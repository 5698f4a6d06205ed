// The page and its kept files: the touch buttons following the keys the settings give, and the
// page when the browser lets it down: no IndexedDB at all, a loader.js that never comes, a key
// pressed before the program came, and a kept record that is damaged. scripts/smoke-web serves the page. Arguments: the server's address.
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

// A key pressed while the program is still on its way starts the game once it is there, with no
// second key: the card takes it from the page's first paint.
async function earlyKey(browser) {
  const context = await browser.newContext({ viewport: { width: 640, height: 480 }, serviceWorkers: 'block' });
  let pressed, held = new Promise((r) => { pressed = r; });
  await context.route('**/plomek.js', async (route) => { await held; await route.continue(); });
  const page = await context.newPage();
  try {
    await page.goto(game, { waitUntil: 'domcontentloaded' });
    const before = await page.evaluate(() => !window.PlomekCard && !document.getElementById('card').hidden);
    await page.keyboard.press('KeyX');
    pressed();
    const started = await page.waitForFunction(() => window.PlomekCard && !PlomekCard.up && PlomekPage.frames > 10, null, { timeout: 30000 })
      .then(() => true, () => false);
    check(before && started, `a key pressed before the program came starts the game (${before ? 'no program yet' : 'the program was there'}` +
      `, ${started ? 'frames came' : 'no frames'})`);
  } finally {
    pressed();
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

// Keys the settings give the turns and New: the touch buttons send those, and the game acts on them.
async function remappedButtons(browser) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
    serviceWorkers: 'block' });
  const page = await context.newPage();
  try {
    await page.goto(game);
    if (!await startGame(page, { touch: true })) { check(false, 'remapped keys: no frames on the first visit'); return; }
    await page.evaluate(() => new Promise((done) => {
      FS.mkdirTree(ENV.XDG_CONFIG_HOME + '/plomek');
      FS.writeFile(ENV.XDG_CONFIG_HOME + '/plomek/settings.ini', '[keys]\nturn=D\nturnback=Q\nnew=N\n');
      FS.syncfs(false, done);
    }));
    await page.reload();
    if (!await startGame(page, { touch: true })) { check(false, 'remapped keys: no frames after the reload'); return; }
    const keys = await page.evaluate(() => ['turn', 'turnback', 'new', 'left']
      .map((a) => document.querySelector(`[data-action="${a}"]`).dataset.key).join(' '));
    // The piece's cells, as a shape wherever it is in the well.
    const shape = () => page.evaluate(() => {
      const d = document.getElementById('screen').getContext('2d').getImageData(200, 70, 160, 256).data;
      const cells = [];
      for (let r = 0; r < 16; r++) for (let c = 0; c < 10; c++) {
        const i = ((r * 16 + 2) * 160 + c * 16 + 8) * 4;
        if (d[i] > 150 && d[i + 1] > 60 && d[i + 2] < 90) cells.push([c, r]);
      }
      const x = Math.min(...cells.map((p) => p[0])), y = Math.min(...cells.map((p) => p[1]));
      return cells.map((p) => `${p[0] - x},${p[1] - y}`).sort().join(' ');
    });
    const tap = async (action) => {
      const r = await page.evaluate((a) => { const b = document.querySelector(`[data-action="${a}"]`).getBoundingClientRect();
        return { x: b.left + b.width / 2, y: b.top + b.height / 2 }; }, action);
      await page.touchscreen.tap(r.x, r.y);
      await page.waitForTimeout(250);
    };
    let turned = false;
    for (let i = 0; i < 6 && !turned; i++) {
      await tap('new');  // a new piece each time, until one that is not the square
      await tap('up');
      const before = await shape();
      if (before === '0,0 0,1 1,0 1,1') continue;
      await tap('turn');
      turned = (await shape()) !== before;
    }
    check(keys === 'KeyD KeyQ KeyN Numpad4' && turned,
      `with turn=D, turnback=Q and new=N in the settings the buttons send those keys, and the game turns (${keys})`);
  } finally {
    await context.close();
  }
}

(async () => {
  const browser = await chromium.launch(launchOptions);
  try {
    await remappedButtons(browser);
    await withoutIndexedDB(browser);
    await stalledLoader(browser);
    await earlyKey(browser);
    await damagedRecord(browser);
  } finally {
    await browser.close();
  }
  process.exit(failed() ? 1 : 0);
})().catch((e) => { console.error('smoke-web:', e); process.exit(1); });
