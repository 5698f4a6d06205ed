// The page played in headless Chromium through playwright-core; scripts/smoke-web builds and serves it.
// Arguments: the server's address, back.bmp, where the screenshot of play goes. PLOMEK_WEB_TOOLS is
// the folder playwright-core was installed into.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { check, emptyWell, failed, launchOptions, pieceOn, readBmp, scoreOn, sleep, startGame } from './web-page.mjs';

const { chromium } = createRequire(path.join(process.env.PLOMEK_WEB_TOOLS, 'tools.js'))('playwright-core');
const [base, backPath, shotPath] = process.argv.slice(2);

// Processor seconds of every descendant of this process: Chromium's browser, renderer and GPU.
function childrenCpuSeconds() {
  const root = process.pid;
  const stats = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(d)) continue;
    try {
      const t = fs.readFileSync(`/proc/${d}/stat`, "utf8");
      const f = t.slice(t.lastIndexOf(")") + 2).split(" ");
      stats.set(+d, { ppid: +f[1], ticks: +f[11] + +f[12] });
    } catch (e) { /* gone meanwhile */ }
  }
  let ticks = 0;
  const walk = (pid) => {
    for (const [child, c] of stats) if (c.ppid === pid) { ticks += c.ticks; walk(child); }
  };
  walk(root);
  return ticks / 100;  // USER_HZ
}

const back = readBmp(backPath);
const wellRef = emptyWell(back);

(async () => {
  const browser = await chromium.launch(launchOptions);
  try {
    const page = await browser.newPage({ viewport: { width: 640, height: 480 } });
    const consoleLines = [];
    page.on('console', (m) => consoleLines.push(m.text()));
    page.on('pageerror', (e) => consoleLines.push('page error: ' + e.message));

    await page.goto(base + '/game/index.html');
    // The game waits on its card for the player: no frame and nothing moving until a key.
    await page.waitForFunction(() => window.PlomekCard && PlomekCard.up, null, { timeout: 30000 }).catch(() => {});
    await sleep(500);
    const card = await page.evaluate(() => ({ text: document.getElementById('card') ? document.getElementById('card').innerText : '',
                                                frames: PlomekPage.frames }));
    check(card.frames === 0 && /Press any key to start/.test(card.text) && /Hold a key for a moment/.test(card.text) &&
      /Esc/.test(card.text), `the page starts on a card that names the keys and waits (${card.frames} frames)`);
    if (!await startGame(page)) {
      console.log('smoke-web: FAILED: no frames came; the page said:\n  ' + consoleLines.join('\n  '));
      console.log('  and shows: ' + await page.evaluate(() => document.body.innerText));
      throw new Error('no frames');
    }
    check(!await page.locator('#card').isVisible(), 'a key starts the game and the card goes');
    const readyMs = await page.evaluate(() => PlomekPage.openedMs);

    const pixel = (x, y) => page.evaluate(([x, y]) =>
      Array.from(document.getElementById('screen').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)), [x, y]);
    const piece = () => pieceOn(page, wellRef);
    const scoreText = () => scoreOn(page);
    const hold = async (key) => { await page.keyboard.down(key); await sleep(150); await page.keyboard.up(key); };

    check(await page.title() === 'プロメク', 'the page is titled プロメク');
    check(!await page.locator('#move').isVisible() && !await page.locator('#turn').isVisible(),
      'on a desktop the touch controls are hidden');
    check(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).cursor) === 'none',
      'the pointer is hidden over the canvas');
    let same = true;
    for (const [x, y] of [[10, 470], [630, 10], [400, 470], [10, 250], [630, 470]]) {
      const got = await pixel(x, y), want = back(x, y);
      if (got.join() !== want.join()) { same = false; console.log(`  (${x}, ${y}) is ${got}, back.bmp has ${want}`); }
    }
    check(same, 'the background shows at known places');
    // Right of the well and below it nothing is drawn at the start: those parts are back.bmp's,
    // pixel for pixel, so a wrong colour table, channel order or row shows.
    const canvasNow = await page.evaluate(() =>
      Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data));
    let bgWrong = 0, bgFirst = '';
    for (let y = 0; y < 480; y++) {
      for (let x = y >= 340 ? 0 : 370; x < 640; x++) {
        const i = (y * 640 + x) * 4, want = back(x, y);
        if (canvasNow[i] === want[0] && canvasNow[i + 1] === want[1] && canvasNow[i + 2] === want[2]) continue;
        if (!bgWrong++) bgFirst = ` (first at ${x}, ${y}: ${canvasNow.slice(i, i + 3)}, back.bmp has ${want})`;
      }
    }
    check(bgWrong === 0, `right of the well and below it the picture is the background's${bgFirst}`);

    // Keys the game uses do nothing else on the page.
    await page.evaluate(() => {
      window.__prevented = [];
      document.addEventListener('keydown', (e) => __prevented.push(e.code + ':' + e.defaultPrevented));
    });

    const before = await piece();
    await hold('ArrowRight');
    await sleep(200);
    const after = await piece();
    check(before.n > 0 && after.n > 0 && after.x >= before.x + 8,
      `holding Right moves the piece right (${before.x.toFixed(1)} -> ${after.x.toFixed(1)})`);

    const scoreBefore = await scoreText();
    await hold('ArrowUp');
    await sleep(200);
    check(await scoreText() !== scoreBefore, 'holding Up raises the score');
    await hold('Space');
    const prevented = await page.evaluate(() => __prevented);
    check(['ArrowRight:true', 'ArrowUp:true', 'Space:true'].every((k) => prevented.includes(k)),
      'arrows and space do not reach the page (' + prevented.join(' ') + ')');

    // A key held while the game loses the page is let go: it does not keep acting once play resumes.
    // Down and away in one go, so that no frame of the game sees the key before the focus leaves.
    const heldBefore = await piece();
    await page.evaluate(() => {
      const c = document.getElementById('screen');
      c.dispatchEvent(new KeyboardEvent('keydown', { code: 'ArrowLeft', key: 'ArrowLeft', bubbles: true }));
      c.blur();
    });
    await sleep(200);
    await page.mouse.click(320, 240);
    await sleep(800);
    const heldAfter = await piece();
    check(heldAfter.x === heldBefore.x, `a key held as the focus left does not stay down (${heldBefore.x.toFixed(1)} -> ${heldAfter.x.toFixed(1)})`);

    // Frame figures while playing: paced by the page's animation frames.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const m0 = await metrics(), f0 = await page.evaluate(() => PlomekPage.frames), t0 = Date.now(), c0 = childrenCpuSeconds();
    await sleep(3000);
    const m1 = await metrics(), f1 = await page.evaluate(() => PlomekPage.frames), t1 = Date.now(), c1 = childrenCpuSeconds();
    const frames = f1 - f0;
    const fps = frames / ((t1 - t0) / 1000);
    const taskUs = (m1.TaskDuration - m0.TaskDuration) * 1e6 / frames;
    const scriptUs = (m1.ScriptDuration - m0.ScriptDuration) * 1e6 / frames;
    const processUs = (c1 - c0) * 1e6 / frames;
    check(frames > 0, 'frames keep coming while the page is shown');

    // A few pieces stacked, then a picture of play.
    for (let i = 0; i < 6; i++) { await hold(i % 2 ? 'ArrowLeft' : 'ArrowRight'); for (let k = 0; k < 8; k++) await hold('ArrowUp'); await sleep(300); }
    await page.screenshot({ path: shotPath });

    // Hidden: no frames and the game asleep; shown again: frames again.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await sleep(300);
    const h0 = await page.evaluate(() => PlomekPage.frames), mh0 = await metrics();
    await sleep(1000);
    const h1 = await page.evaluate(() => PlomekPage.frames), mh1 = await metrics();
    check(h1 === h0, `no frames while the page is hidden (${h1 - h0} in 1 s)`);
    const hiddenTaskMs = (mh1.TaskDuration - mh0.TaskDuration) * 1000;
    await page.evaluate(() => {
      delete document.visibilityState;
      delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await sleep(500);
    check(await page.evaluate(() => PlomekPage.frames) > h1 + 5, 'frames again once the page is shown');

    // The canvas losing the keyboard pauses the game as well; taking it back resumes it.
    await page.evaluate(() => document.getElementById('screen').blur());
    await sleep(300);
    const b0 = await page.evaluate(() => PlomekPage.frames);
    await sleep(500);
    const b1 = await page.evaluate(() => PlomekPage.frames);
    const paused = await page.locator('#note').isVisible();
    await page.mouse.click(320, 240);
    await sleep(500);
    check(b1 === b0 && paused && await page.evaluate(() => PlomekPage.frames) > b1 + 5,
      'the canvas losing the focus pauses the game, and a click resumes it');

    // A larger page shows the picture at the largest whole scale that fits, in the middle of what the
    // heading leaves.
    await page.setViewportSize({ width: 1400, height: 1000 });
    await sleep(200);
    const box = await page.evaluate(() => { const r = document.getElementById('screen').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height]; });
    const below = await page.evaluate(() => document.getElementById('intro').getBoundingClientRect().bottom);
    check(box.join() === `60,${below + (1000 - below - 960) / 2},1280,960`,
      `on a 1400 x 1000 page the picture is 1280 x 960 in the middle below the heading (${box})`);
    await page.setViewportSize({ width: 640, height: 480 });

    // P pauses: the game draws its paused frame and then no more until P again.
    await hold('KeyP');
    await sleep(300);
    const p0 = await page.evaluate(() => PlomekPage.frames);
    await sleep(500);
    const p1 = await page.evaluate(() => PlomekPage.frames);
    await hold('KeyP');
    await sleep(300);
    check(p1 === p0 && await page.evaluate(() => PlomekPage.frames) > p1 + 5, 'P pauses the game and P again plays on');

    // Each key the game and the layer use reaches the game as its virtual key, down and up, and
    // Alt+Enter is the page's: the game hears the Alt and never the Enter. Keys that toggle something
    // (pause, the help card) are pressed twice, so that the game is as it was.
    const keys = [
      ['ArrowLeft', 0x25], ['ArrowUp', 0x26], ['ArrowRight', 0x27], ['ArrowDown', 0x28],
      ['Numpad4', 0x64], ['Numpad6', 0x66], ['Numpad8', 0x68], ['Space', 0x20],
      ['KeyA', 0x41], ['KeyJ', 0x4A], ['KeyK', 0x4B], ['KeyM', 0x4D], ['KeyM', 0x4D],
      ['KeyP', 0x50], ['KeyP', 0x50], ['Pause', 0x13], ['Pause', 0x13],
      ['F1', 0x70], ['F1', 0x70], ['KeyH', 0x48], ['KeyH', 0x48],
      ['Enter', 0x0D], ['NumpadEnter', 0x0D], ['AltLeft', 0x12], ['AltRight', 0x12],
    ];  // R comes after the score's check below: it would start a new game before the score is kept
    const heard = async (what) => {
      try {
        await page.waitForFunction((w) => PlomekPage.heard.includes(w), what, { timeout: 2000 });
        return true;
      } catch (e) { return false; }
    };
    for (const [code, vk] of keys) {
      await page.evaluate(() => { PlomekPage.heard.length = 0; });
      await page.keyboard.down(code);
      const down = await heard(`${vk} down`);
      await page.keyboard.up(code);
      const up = await heard(`${vk} up`);
      check(down && up, `${code} reaches the game as key ${vk}, down and up` +
        (down && up ? '' : ` (heard: ${await page.evaluate(() => PlomekPage.heard.join(', '))})`));
    }
    await page.evaluate(() => { PlomekPage.heard.length = 0; });
    await page.keyboard.down('AltLeft');
    await page.keyboard.press('Enter');
    await page.keyboard.up('AltLeft');
    await heard('18 up');
    const altEnter = await page.evaluate(() => PlomekPage.heard.join(', '));
    check(altEnter === '18 down, 18 up', `Alt+Enter: the game hears the Alt alone (${altEnter})`);
    await page.evaluate(() => document.fullscreenElement && document.exitFullscreen()).catch(() => {});

    await hold('Escape');
    let ended = true;
    try {
      await page.waitForFunction(() => /The game has ended/.test(document.getElementById('note').textContent) &&
        !document.getElementById('note').hidden, null, { timeout: 5000 });
    } catch (e) { ended = false; }
    check(ended, 'Esc ends the game and the page says so');
    check(await page.locator('#note button').isVisible(), 'the page offers to play again');

    // The pushed-up game's score was kept in the browser's storage: after a reload it is the best.
    await sleep(500);
    await page.reload();
    await startGame(page);
    const best = await page.evaluate(() =>
      Array.from(document.getElementById('screen').getContext('2d').getImageData(30, 258, 80, 16).data));
    let yellow = 0;
    for (let i = 0; i < best.length; i += 4) yellow += best[i] > 200 && best[i + 1] > 200 && best[i + 2] < 80;
    check(yellow > 20, `the score is kept across a reload: the BEST slot shows it (${yellow} yellow pixels)`);
    await page.evaluate(() => { PlomekPage.heard.length = 0; });
    await page.keyboard.down('KeyR');
    const rDown = await heard('82 down');
    await page.keyboard.up('KeyR');
    check(rDown && await heard('82 up'), 'KeyR reaches the game as key 82, down and up');

    // The page without clear.bmp: its one message in the page and on the console, then no hang.
    const broken = await browser.newPage({ viewport: { width: 640, height: 480 } });
    const brokenLines = [];
    broken.on('console', (m) => brokenLines.push(m.text()));
    await broken.goto(base + '/noclear/index.html');
    let shown = true;
    try { await broken.waitForSelector('#message[open]', { timeout: 30000 }); } catch (e) { shown = false; }
    const caption = shown ? await broken.locator('#message h1').textContent() : '';
    const text = shown ? await broken.locator('#message p').textContent() : '';
    check(shown && text === 'DDLoadBitmap Clear FAILED' && caption === 'プロメク',
      `a missing clear.bmp shows its message in the page ("${caption}": "${text}")`);
    check(brokenLines.some((l) => l.includes('DDLoadBitmap Clear FAILED')), 'and the same line on the console');
    const behind = shown ? (await broken.locator('#note').textContent()).trim() : '';
    check(behind === 'plomek could not start.', `behind the box the page says the game could not start ("${behind}")`);
    if (shown) await broken.locator('#message button').click();
    let told = true;
    try {
      await broken.waitForFunction(() => /could not start/.test(document.getElementById('note').textContent), null, { timeout: 5000 });
    } catch (e) { told = false; }
    check(told && await broken.evaluate(() => PlomekPage.frames) === 0, 'after the message the page says the game could not start, with no frame');

    const errors = consoleLines.filter((l) => /page error|abort|exception/i.test(l));
    check(errors.length === 0, 'no errors on the console' + (errors.length ? ': ' + errors.join(' | ') : ''));

    console.log(`browser: page load to the game ready to start ${readyMs.toFixed(0)} ms`);
    console.log(`browser: ${frames} frames in ${((t1 - t0) / 1000).toFixed(3)} s: ${fps.toFixed(1)} frames/s paced by animation frames, ` +
      `${taskUs.toFixed(1)} us main-thread task time per frame (${scriptUs.toFixed(1)} us of it script), ` +
      `${processUs.toFixed(0)} us processor time per frame in all of Chromium's processes`);
    console.log(`browser: hidden for 1 s: ${hiddenTaskMs.toFixed(2)} ms main-thread task time`);
  } finally {
    await browser.close();
  }
  process.exit(failed() ? 1 : 0);
})().catch((e) => { console.error('smoke-web:', e); process.exit(1); });
