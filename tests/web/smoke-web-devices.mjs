// The page on other devices, in headless Chromium through playwright-core: phones upright and on
// their side with touch, the well's size at five sizes, the picture's scale on laptop and desktop
// pages, offline after one visit, installability, a gamepad, and a download that never comes.
// scripts/smoke-web serves the page.
// Arguments: the server's address, back.bmp, the served copy of the service worker (rewritten here
// as a new build would), and the folder for the screenshots at five sizes. PLOMEK_WEB_TOOLS is where
// playwright-core is.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { check, emptyWell, failed, launchOptions, pieceOn, readBmp, scoreOn, sleep, startGame } from './web-page.mjs';

const { chromium } = createRequire(path.join(process.env.PLOMEK_WEB_TOOLS, 'tools.js'))('playwright-core');
const [base, backPath, workerPath, shots] = process.argv.slice(2);
const game = base + '/game/index.html';
const wellRef = emptyWell(readBmp(backPath));

// Started from its card, with a tap where the page has touch, else a key.
async function playing(page, what, touch = false) {
  if (await startGame(page, { touch })) return true;
  check(false, `${what}: no frames came; the page shows: ${await page.evaluate(() => document.body.innerText)}`);
  return false;
}

const box = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
           x: r.left + r.width / 2, y: r.top + r.height / 2 };
}, selector);

// Fingers on the screen through the browser's own touch input: each a point held until lifted,
// numbered in order unless it says which it is. A touchEnd naming points lifts only those.
async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id || i + 1 })) });
}

// One finger put on `point` and lifted a moment later.
async function tap(cdp, point) {
  await touch(cdp, 'touchStart', [point]);
  await sleep(50);
  await touch(cdp, 'touchEnd', []);
}

async function phone(browser, width, height) {
  const shape = width < height ? 'upright' : 'on its side';
  const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
  const page = await context.newPage();
  try {
    await page.goto(game);
    await page.waitForFunction(() => window.PlomekCard && PlomekCard.up, null, { timeout: 30000 }).catch(() => {});
    const card = await page.evaluate(() => document.getElementById('card') ? document.getElementById('card').innerText : '');
    check(/Tap to start/.test(card) && /Pause/.test(card) && !/Esc/.test(card) && !/Hold a key/.test(card),
      `a phone ${shape} starts on a card that names the buttons`);
    if (!await playing(page, `a phone ${shape}`, true)) return;
    const cdp = await context.newCDPSession(page);
    const buttons = await page.evaluate(() => Array.from(document.querySelectorAll('.controls button')).map((b) => {
      const r = b.getBoundingClientRect();
      return { key: b.dataset.key, width: r.width, height: r.height, shown: r.width > 0 && getComputedStyle(b).visibility === 'visible' };
    }));
    check(buttons.length >= 7 && buttons.every((b) => b.shown && b.width >= 48 && b.height >= 48),
      `a ${width} x ${height} phone shows the controls, each at least 48 px (${buttons.map((b) => `${b.key} ${b.width}x${b.height}`).join(', ')})`);
    // The phone's layout: the boxes and the well, cut from the frame, between or above the controls.
    const screen = await box(page, '#phone'), move = await box(page, '#move'), turn = await box(page, '#turn');
    const boxes = await box(page, '#boxes'), well = await box(page, '#wellbox');
    if (width < height) {
      check(boxes.bottom <= well.top && move.top >= well.bottom && turn.top >= well.bottom,
        `upright, the boxes are above the well and the controls below it (${boxes.bottom} | ${well.top}-${well.bottom} | ${move.top})`);
    } else {
      check(move.right <= screen.left && turn.left >= screen.right && boxes.right <= well.left,
        `on its side, the boxes and the well are in the middle and the controls at both sides ` +
        `(${move.right} | ${boxes.left}-${boxes.right} ${well.left}-${well.right} | ${turn.left})`);
    }

    // A finger held on "right" moves the piece, repeating as a held key does; first a new game, so
    // that the piece has room.
    const right = await box(page, '[data-action="right"]'), left = await box(page, '[data-action="left"]');
    const up = await box(page, '[data-action="up"]'), fresh = await box(page, '[data-action="new"]');
    await tap(cdp, fresh);
    await sleep(150);
    const p0 = await pieceOn(page, wellRef);
    await touch(cdp, 'touchStart', [right]);
    await sleep(500);
    await touch(cdp, 'touchEnd', []);
    await sleep(150);
    const p1 = await pieceOn(page, wellRef);
    check(p1.x >= p0.x + 32, `${shape}: a finger held on right moves the piece more than once (${p0.x.toFixed(1)} -> ${p1.x.toFixed(1)})`);

    // Two fingers at once: left and up together.
    const s1 = await scoreOn(page);
    await touch(cdp, 'touchStart', [left]);
    await touch(cdp, 'touchStart', [left, up]);
    await sleep(400);
    await touch(cdp, 'touchEnd', []);
    await sleep(150);
    const p2 = await pieceOn(page, wellRef);
    check(p2.x <= p1.x - 16 && await scoreOn(page) !== s1,
      `${shape}: two fingers, on left and up, move the piece left and push it up together (${p1.x.toFixed(1)} -> ${p2.x.toFixed(1)})`);
    const p3 = await pieceOn(page, wellRef);
    await sleep(400);
    check((await pieceOn(page, wellRef)).x === p3.x, `${shape}: lifted fingers let go`);

    // Two fingers on one button: lifting one leaves the key held by the other; the button shows
    // what it holds. A new game first, so that the piece has room to move.
    const held = (selector) => page.evaluate((sel) => document.querySelector(sel).classList.contains('held'), selector);
    await tap(cdp, fresh);
    await sleep(150);
    const t0 = await pieceOn(page, wellRef);
    await touch(cdp, 'touchStart', [left]);
    const second = { x: left.x + 4, y: left.y + 4, id: 2 };
    await touch(cdp, 'touchStart', [left, second]);
    await touch(cdp, 'touchEnd', [second]);
    const stillHeld = await held('[data-action="left"]');
    await sleep(400);
    const t1 = await pieceOn(page, wellRef);
    await touch(cdp, 'touchEnd', []);
    const letGo = !await held('[data-action="left"]');
    check(stillHeld && letGo && t1.x <= t0.x - 16,
      `${shape}: one of two fingers on left lifted, the other holds it until it goes too (${t0.x.toFixed(1)} -> ${t1.x.toFixed(1)})`);

    // A touch the browser takes back (a gesture of its own, a call) lets go of its key.
    await tap(cdp, fresh);
    await sleep(150);
    await touch(cdp, 'touchStart', [right]);
    await sleep(100);
    await touch(cdp, 'touchCancel', []);
    const cancelled = !await held('[data-action="right"]');
    await sleep(150);
    const c0 = await pieceOn(page, wellRef);
    await sleep(400);
    const c1 = await pieceOn(page, wellRef);
    check(cancelled && c1.x === c0.x, `${shape}: a cancelled touch on right lets go (${c0.x.toFixed(1)} -> ${c1.x.toFixed(1)})`);

    // Pause holds the piece where it is until it is pressed again (the piece rises every 800 ms).
    if (width < height) {
      const pause = await box(page, '[data-action="pause"]');
      await tap(cdp, pause);
      await sleep(200);
      const q0 = await pieceOn(page, wellRef);
      await sleep(1800);
      const q1 = await pieceOn(page, wellRef);
      await tap(cdp, pause);
      await sleep(1800);
      const q2 = await pieceOn(page, wellRef);
      check(q1.y === q0.y && q2.y !== q1.y, `pause stops the game and a second press plays on (${q0.y.toFixed(1)} ${q1.y.toFixed(1)} ${q2.y.toFixed(1)})`);
    }

    // A swipe and a double tap neither scroll nor zoom the page, and the game keeps the player.
    await touch(cdp, 'touchStart', [{ x: screen.x, y: screen.y }]);
    for (let i = 1; i <= 5; i++) await touch(cdp, 'touchMove', [{ x: screen.x - 20 * i, y: screen.y - 40 * i }]);
    await touch(cdp, 'touchEnd', []);
    for (let i = 0; i < 2; i++) {
      await touch(cdp, 'touchStart', [{ x: screen.x, y: screen.y }]);
      await touch(cdp, 'touchEnd', []);
      await sleep(60);
    }
    await sleep(400);
    const view = await page.evaluate(() => ({ x: scrollX, y: scrollY, scale: visualViewport.scale,
      active: document.activeElement === document.getElementById('screen'), selected: String(getSelection()) }));
    check(view.x === 0 && view.y === 0 && view.scale === 1 && view.selected === '',
      `${shape}: a swipe and a double tap neither scroll, zoom nor select (${JSON.stringify(view)})`);

    // Turned, the page is laid out again without a reload: the same game goes on.
    await page.evaluate(() => { window.__sameGame = true; });
    const f0 = await page.evaluate(() => PlomekPage.frames);
    await page.setViewportSize({ width: height, height: width });
    await sleep(400);
    const turned = await box(page, '#wellbox'), moveTurned = await box(page, '#move'), boxesTurned = await box(page, '#boxes');
    const still = await page.evaluate(() => window.__sameGame === true && PlomekPage.frames);
    check(still > f0 && (width < height ? moveTurned.right <= turned.left && boxesTurned.right <= turned.left
                                        : boxesTurned.bottom <= turned.top && moveTurned.top >= turned.bottom),
      `${shape}, turned: the page is laid out for the new shape and the game goes on (the well ${turned.width} x ${turned.height})`);
  } finally {
    await context.close();
  }
}

// The well's width at the five sizes the page is laid out for, each with a screenshot: phones get
// the layout built around the well, tablets and desktops the whole picture; nothing scrolls.
async function fiveSizes(browser, shots) {
  for (const c of [
    { width: 390, height: 844, touch: true, ratio: 3, least: 320 },
    { width: 844, height: 390, touch: true, ratio: 3, least: 200, fill: 0.8 },
    { width: 360, height: 640, touch: true, ratio: 3, least: 260 },
    { width: 820, height: 1180, touch: true, ratio: 2, whole: true },
    { width: 1920, height: 1080, touch: false, ratio: 1, whole: true },
  ]) {
    const name = `${c.width} x ${c.height}`;
    const context = await browser.newContext({ viewport: { width: c.width, height: c.height }, hasTouch: c.touch,
      isMobile: c.touch, deviceScaleFactor: c.ratio, serviceWorkers: 'block' });
    const page = await context.newPage();
    try {
      await page.goto(game);
      if (!await playing(page, name, c.touch)) continue;
      await sleep(200);
      const got = await page.evaluate(() => {
        const inView = (e) => { const r = e.getBoundingClientRect();
          return r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5; };
        const shown = Array.from(document.querySelectorAll('#phone canvas, .controls button'))
          .filter((e) => e.getBoundingClientRect().width > 0);
        const screen = document.getElementById('screen');
        return { well: PlomekPage.layout.well(), phone: PlomekPage.layout.phone, shown: shown.length,
                 fits: shown.every(inView), scrolls: document.documentElement.scrollHeight > innerHeight ||
                   document.documentElement.scrollWidth > innerWidth,
                 picture: getComputedStyle(screen).opacity !== '0' && screen.getBoundingClientRect().width >= 320 };
      });
      await page.screenshot({ path: path.join(shots, `smoke-${c.width}x${c.height}.png`) });
      const w = got.well.width, h = got.well.height;
      const ok = !got.scrolls && got.fits && (c.whole ? got.picture && !got.phone
        : got.phone && w >= c.least && (!c.fill || h >= c.fill * c.height));
      check(ok, `${name}: the well is ${w.toFixed(0)} x ${h.toFixed(0)} CSS px` +
        (c.whole ? ' in the whole picture' : ` (at least ${c.least} wide${c.fill ? `, ${c.fill * 100} % of the height` : ''})`) +
        `, ${got.shown} boxes and buttons all in view, nothing scrolls`);
    } finally {
      await context.close();
    }
  }
}

// The picture's pixels as drawn on the screen: the part of a screenshot that is not the page's
// black, and whether each game pixel there is a square of `scale` screen pixels.
async function drawn(page, scale) {
  const shot = (await page.screenshot()).toString('base64');
  return page.evaluate(async ([shot, scale]) => {
    const img = await createImageBitmap(await (await fetch('data:image/png;base64,' + shot)).blob());
    const c = new OffscreenCanvas(img.width, img.height), g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    let left = img.width, right = -1, top = img.height, bottom = -1;
    for (let y = 0; y < img.height; y++) for (let x = 0; x < img.width; x++) {
      const i = (y * img.width + x) * 4;
      if (d[i] + d[i + 1] + d[i + 2] === 0) continue;
      if (y < 24) continue;  // the heading's text
      left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
    }
    // Each game pixel a whole square: the screen pixels of one square are all the game pixel's colour.
    const game = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
    let squares = true;
    if (scale) {
      for (const [gx, gy] of [[10, 470], [205, 75], [320, 240], [400, 100], [630, 10]]) {
        const want = [game[(gy * 640 + gx) * 4], game[(gy * 640 + gx) * 4 + 1], game[(gy * 640 + gx) * 4 + 2]].join();
        for (let j = 0; j < scale; j++) for (let i = 0; i < scale; i++) {
          const x = left + gx * scale + i, y = top + gy * scale + j, k = (y * img.width + x) * 4;
          if ([d[k], d[k + 1], d[k + 2]].join() !== want) squares = false;
        }
      }
    }
    return { width: right - left + 1, height: bottom - top + 1, squares };
  }, [shot, scale]);
}

async function scales(browser) {
  for (const c of [
    { width: 1280, height: 800, query: '', least: 1.5, whole: 0 },
    { width: 1366, height: 768, query: '', least: 1.5, whole: 0 },
    { width: 1920, height: 1080, query: '', least: 2, whole: 2 },
    { width: 1280, height: 800, query: '?scale=integer', least: 1, whole: 1 },
  ]) {
    const page = await browser.newPage({ viewport: { width: c.width, height: c.height } });
    try {
      await page.goto(game + c.query);
      if (!await playing(page, `${c.width} x ${c.height}`)) continue;
      await sleep(200);
      const d = await drawn(page, c.whole);
      const scale = d.width / 640;
      const ok = c.whole ? d.width === 640 * c.whole && d.height === 480 * c.whole && d.squares
                         : scale >= c.least && Math.abs(d.height / 480 - scale) < 0.01;
      check(ok, `a ${c.width} x ${c.height} page${c.query} draws the picture at ${scale.toFixed(2)}x ` +
        `(${d.width} x ${d.height} on the screenshot${c.whole ? (d.squares ? ', whole squares' : ', NOT whole squares') : ''})`);
    } finally {
      await page.close();
    }
  }
}

// A profile of its own, not a private window: Chromium installs nothing from those.
async function offline() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'plomek-web-'));
  const context = await chromium.launchPersistentContext(profile, { ...launchOptions, viewport: { width: 640, height: 480 } });
  const page = context.pages()[0] || await context.newPage();
  try {
    await page.goto(game);
    if (!await playing(page, 'the first visit')) return;
    // The service worker, through the browser's own interface: active, and keeping the page.
    const worker = await page.evaluate(async () => {
      const r = await Promise.race([navigator.serviceWorker.ready, new Promise((ok) => setTimeout(ok, 20000))]);
      for (let i = 0; r && r.active && r.active.state !== 'activated' && i < 100; i++) await new Promise((ok) => setTimeout(ok, 100));
      // The sounds the page made keep a cache of their own (sounds-worker.js).
      const names = (await caches.keys()).filter((n) => n !== 'plomek-sounds');
      const kept = names.length ? (await (await caches.open(names[0])).keys()).map((q) => q.url.replace(/^.*\//, '')) : [];
      return { state: r && r.active ? r.active.state : 'none', names, kept };
    });
    check(worker.state === 'activated' && worker.names.length === 1 && /^plomek-[0-9a-f]{16}$/.test(worker.names[0]),
      `the service worker is active with one cache named after the build (${worker.state}, ${worker.names})`);
    const files = ['index.html', 'loader.js', 'plomek.js', 'plomek.wasm', 'plomek-sounds.js', 'plomek-sounds.wasm', 'plomek.webmanifest', 'icon-192.png', 'icon-512.png',
                   'icon-maskable.png'];
    check(files.every((f) => worker.kept.includes(f)), `it keeps every file of the build (${worker.kept.join(' ')})`);

    // Installable: the manifest parses, its icons are there at the sizes it gives, and Chromium agrees.
    const manifest = await page.evaluate(async () => {
      const m = await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
      const icons = await Promise.all(m.icons.map(async (i) => {
        const img = new Image();
        img.src = i.src;
        try { await img.decode(); } catch (e) { return `${i.src}: missing`; }
        return `${i.src} ${i.sizes} ${img.naturalWidth}x${img.naturalHeight} ${i.purpose || 'any'}`;
      }));
      return { m, icons };
    });
    const m = manifest.m;
    check(m.name === 'plomek' && m.short_name && m.start_url && ['fullscreen', 'standalone'].includes(m.display) &&
      m.background_color && m.theme_color && m.orientation === 'any',
      `the manifest parses with its name, start, display, orientation and colours (${m.display})`);
    const sized = manifest.icons.filter((i) => { const f = i.split(' '); return f[1] === f[2]; });
    check(sized.length === manifest.icons.length && ['192x192', '512x512'].every((s) => manifest.icons.some((i) => i.includes(` ${s} `))) &&
      manifest.icons.some((i) => i.endsWith('maskable')),
      `its icons exist at their sizes, a maskable one among them (${manifest.icons.join('; ')})`);
    const cdp = await context.newCDPSession(page);
    try {
      const errors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors.map((e) => e.errorId);
      check(errors.length === 0, `Chromium finds the page installable${errors.length ? ': ' + errors.join(', ') : ''}`);
    } catch (e) {
      console.log(`smoke-web: (Chromium cannot say whether the page is installable here: ${e.message})`);
    }

    // A new build on the server: its service worker takes over with a cache of its own, and the old
    // one goes.
    const next = 'plomek-0123456789abcdef';
    fs.writeFileSync(workerPath, fs.readFileSync(workerPath, 'utf8').replace(/plomek-[0-9a-f]{16}/, next));
    const renewed = await page.evaluate(async (next) => {
      await (await navigator.serviceWorker.getRegistration()).update();
      const builds = async () => (await caches.keys()).filter((n) => n !== 'plomek-sounds');
      for (let i = 0; i < 100; i++) {
        const names = await builds();
        if (names.length === 1 && names[0] === next) break;
        await new Promise((ok) => setTimeout(ok, 100));
      }
      const names = await builds();
      return { names, kept: names.length ? (await (await caches.open(names[0])).keys()).length : 0,
               sounds: (await caches.keys()).includes('plomek-sounds') };
    }, next);
    check(renewed.names.join() === next && renewed.kept === files.length && renewed.sounds,
      `a new build's service worker replaces the old cache with its own (${renewed.names}, ${renewed.kept} files), ` +
      `and leaves the sounds' (${renewed.sounds ? 'kept' : 'gone'})`);

    // No network: the page comes from the service worker, and the game starts and plays.
    await context.setOffline(true);
    await page.reload();
    if (!await playing(page, 'offline')) return;
    const before = await pieceOn(page, wellRef);
    await page.keyboard.down('ArrowRight');
    await sleep(300);
    await page.keyboard.up('ArrowRight');
    await sleep(100);
    const after = await pieceOn(page, wellRef);
    const reached = await page.evaluate(() => fetch('plomek-sounds.wasm', { cache: 'no-store' }).then(() => 'cache', () => 'nothing'));
    check(after.x >= before.x + 16 && reached === 'cache',
      `offline, reloaded, the game starts and plays (${before.x.toFixed(1)} -> ${after.x.toFixed(1)})`);
    // The sounds' worker fetches its program through the service worker too.
    const made = await page.evaluate(() => ['move.wav', 'back.bmp'].map((f) => { try { return FS.readFile(f).length; } catch (e) { return 0; } }));
    check(made[0] > 44 && made[1] > 1078, `offline, the pictures and sounds are made all the same (move.wav ${made[0]}, back.bmp ${made[1]} bytes)`);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// A pad as the page sees it through navigator.getGamepads, held by the check.
async function gamepad(browser) {
  const context = await browser.newContext({ viewport: { width: 640, height: 480 } });
  await context.addInitScript(() => {
    const pad = () => ({ id: 'check pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                         buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) });
    window.__pads = [null, null, null, null];
    // As a browser does, the pad is announced once it is used.
    window.__plug = () => { window.__pads[0] = pad(); window.dispatchEvent(new Event('gamepadconnected')); };
    window.__press = (i, down) => { window.__pads[0].buttons[i] = { pressed: down, value: down ? 1 : 0 }; };
    window.__stick = (x, y) => { window.__pads[0].axes = [x, y, 0, 0]; };
    navigator.getGamepads = () => window.__pads.slice();
  });
  const page = await context.newPage();
  try {
    await page.goto(game);
    // A pad's button starts the game from its card as a key does.
    await page.waitForFunction(() => window.PlomekCard && PlomekCard.up, null, { timeout: 30000 }).catch(() => {});
    await page.evaluate(() => { window.__plug(); window.__press(9, true); });
    const started = await page.waitForFunction(() => PlomekPage.frames > 10, null, { timeout: 5000 }).then(() => true, () => false);
    await page.evaluate(() => { window.__press(9, false); window.__pads[0] = null; });
    check(started, 'a pad\'s Start starts the game from its card');
    if (!started) return;
    await sleep(200);
    await page.evaluate(() => window.__plug());  // plugged in while the game runs
    await sleep(100);
    const p0 = await pieceOn(page, wellRef);
    await page.evaluate(() => window.__press(15, true));  // the d-pad's right
    await sleep(400);
    await page.evaluate(() => window.__press(15, false));
    await sleep(150);
    const p1 = await pieceOn(page, wellRef);
    check(p1.x >= p0.x + 16, `a pad's d-pad right moves the piece (${p0.x.toFixed(1)} -> ${p1.x.toFixed(1)})`);
    await page.evaluate(() => window.__stick(-0.3, 0));  // inside the dead zone
    await sleep(300);
    const p2 = await pieceOn(page, wellRef);
    await page.evaluate(() => window.__stick(-1, 0));
    await sleep(400);
    const p3 = await pieceOn(page, wellRef);
    check(p2.x === p1.x && p3.x <= p2.x - 16,
      `its stick moves it past the dead zone, not inside it (${p1.x.toFixed(1)} -> ${p2.x.toFixed(1)} -> ${p3.x.toFixed(1)})`);
    // Unplugged while the stick is held: the key goes.
    await page.evaluate(() => { window.__pads[0] = null; });
    await sleep(200);
    const p4 = await pieceOn(page, wellRef);
    await sleep(400);
    check((await pieceOn(page, wellRef)).x === p4.x, 'a pad unplugged while held lets go');
  } finally {
    await context.close();
  }
}

// The worker's program, which makes the pictures, asked for and never answered: within the time set,
// the page says so and offers to try again.
async function stalled(browser) {
  const context = await browser.newContext({ viewport: { width: 640, height: 480 }, serviceWorkers: 'block' });
  await context.route('**/plomek-sounds.wasm', () => { /* never answered */ });
  const page = await context.newPage();
  try {
    const t0 = Date.now();
    await page.goto(game + '?timeout=3', { waitUntil: 'commit' });
    let said = '';
    try {
      await page.waitForFunction(() => /could not load/.test(document.getElementById('note').textContent), null, { timeout: 8000 });
      said = await page.locator('#note').textContent();
    } catch (e) { said = '(nothing after 8 s)'; }
    const seconds = (Date.now() - t0) / 1000;
    check(/plomek-sounds\.wasm/.test(said) && !/plomek\.wasm/.test(said) && seconds < 6 && await page.locator('#note button').isVisible(),
      `a plomek-sounds.wasm that never comes is named within the time set, 3 s, with Try again (${seconds.toFixed(1)} s: "${said}")`);
  } finally {
    await context.close();
  }
  // A program the server does not have is named at once.
  const missing = await browser.newContext({ viewport: { width: 640, height: 480 }, serviceWorkers: 'block' });
  await missing.route('**/plomek.js', (route) => route.fulfill({ status: 404, body: 'not here' }));
  const gone = await missing.newPage();
  try {
    await gone.goto(game);
    let said = '';
    try {
      await gone.waitForFunction(() => /could not load/.test(document.getElementById('note').textContent), null, { timeout: 5000 });
      said = await gone.locator('#note').textContent();
    } catch (e) { said = '(nothing after 5 s)'; }
    check(/plomek\.js/.test(said), `a plomek.js that is not there is named ("${said}")`);
  } finally {
    await missing.close();
  }
}

// The page turns the game's Shift-JIS texts into the page's with the browser's own decoder: it must
// read them as the desktop's converter does, bad bytes included.
async function texts(browser) {
  const page = await browser.newPage();
  try {
    const cases = [
      [[0x83, 0x76, 0x83, 0x8D, 0x83, 0x81, 0x83, 0x4E], 'プロメク'], [[0xB1, 0xDD], 'ｱﾝ'],
      [[0x61, 0x83], 'a\uFFFD'], [[0x83, 0x20, 0x7A], '\uFFFD z'], [[0xFF, 0x83, 0x76], '\uFFFDプ'], [[], ''],
    ];
    const got = await page.evaluate((cases) => cases.map(([bytes]) =>
      new TextDecoder('shift_jis').decode(new Uint8Array(bytes))), cases);
    const wrong = cases.map(([bytes, want], i) => (got[i] === want ? '' : `${bytes}: ${got[i]}`)).filter(Boolean);
    check(wrong.length === 0, 'the browser reads Shift-JIS as the desktop does, bad bytes included' +
      (wrong.length ? ` (${wrong.join('; ')})` : ''));
  } finally {
    await page.close();
  }
}

(async () => {
  const browser = await chromium.launch(launchOptions);
  try {
    await phone(browser, 390, 844);
    await phone(browser, 844, 390);
    await fiveSizes(browser, shots);
    await scales(browser);
    await offline();
    await gamepad(browser);
    await stalled(browser);
    await texts(browser);
  } finally {
    await browser.close();
  }
  process.exit(failed() ? 1 : 0);
})().catch((e) => { console.error('smoke-web:', e); process.exit(1); });
