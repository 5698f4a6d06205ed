// Taps on the touch buttons through Chromium's own touch input (CDP Input.dispatchTouchEvent): one
// tap, two taps 0.3 s apart, five fast taps and a hold of 1 s on each of ◀ ▶ ▲ ↺ ↻, counted from
// the frames the game shows. A tap acts once; a hold repeats as a held key does. Prints the table.
// Arguments: the server's address, back.bmp. PLOMEK_WEB_TOOLS is where playwright-core is.
import { createRequire } from 'node:module';
import path from 'node:path';
import { check, emptyWell, failed, launchOptions, readBmp, sleep, startGame, well } from './web-page.mjs';

const { chromium } = createRequire(path.join(process.env.PLOMEK_WEB_TOOLS, 'tools.js'))('playwright-core');
const [base, backPath] = process.argv.slice(2);
const wellRef = emptyWell(readBmp(backPath));

// In the page, once a frame: the piece's cells, and from one frame to the next its moves (sideways
// by whole cells), turns (another shape) and pushes (the score changed).
function record([well, ref]) {
  const g = document.getElementById('screen').getContext('2d');
  const r = window.__rec = { moves: 0, turns: 0, pushes: 0, last: null, score: '', t0: 0, times: [] };
  const step = () => {
    const d = g.getImageData(well.left, well.top, well.right - well.left, well.bottom - well.top).data;
    const w = well.right - well.left, cells = [];
    for (let row = 0; row < 16; row++) for (let col = 0; col < 10; col++) {
      const i = ((row * 16 + 8) * w + col * 16 + 8) * 4, j = ((row * 16 + 8) * w + col * 16 + 8) * 3;
      if (d[i] !== ref[j] || d[i + 1] !== ref[j + 1] || d[i + 2] !== ref[j + 2]) cells.push([col, row]);
    }
    const score = Array.from(g.getImageData(30, 100, 100, 16).data.filter((v, k) => k % 4 === 0)).join();
    let rose = false;
    if (cells.length === 4) {
      const minX = Math.min(...cells.map((c) => c[0])), minY = Math.min(...cells.map((c) => c[1]));
      const shape = cells.map((c) => `${c[0] - minX},${c[1] - minY}`).sort().join(' ');
      if (r.last && shape !== r.last.shape) r.turns++;
      else if (r.last && minX !== r.last.x) r.moves += Math.abs(minX - r.last.x);
      rose = !!r.last && minY < r.last.y;
      r.last = { shape, x: minX, y: minY };
    }
    // A push raises the piece and the score together (a new game's score goes back to 0 instead).
    if (r.score && score !== r.score && rose) {
      r.pushes++;
      r.times.push(Math.round(performance.now() - r.t0));
    }
    r.score = score;
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

(async () => {
  const browser = await chromium.launch(launchOptions);
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
    deviceScaleFactor: 3, serviceWorkers: 'block' });
  const page = await context.newPage();
  try {
    await page.goto(base + '/game/index.html');
    check(await startGame(page, { touch: true }), 'a tap on the card starts the game');
    const cdp = await context.newCDPSession(page);
    const at = async (action) => page.evaluate((a) => {
      const r = document.querySelector(`[data-action="${a}"]`).getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, action);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent',
      { type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i + 1 })) });
    const press = async (action, ms) => {
      const p = await at(action);
      await touch('touchStart', [p]);
      await sleep(ms);
      await touch('touchEnd', []);
    };
    await sleep(300);
    await page.evaluate(record, [well, wellRef]);
    const counts = () => page.evaluate(() => ({ ...window.__rec, last: undefined }));

    // A fresh piece with room for the case: against the far wall for a move, pushed up a little and
    // not the square (whose turns look alike) for a turn.
    const ready = async (action) => {
      for (let i = 0; i < 12; i++) {
        await press('new', 40);
        await sleep(250);
        if (action === 'right') await press('left', 900);
        if (action === 'left') await press('right', 900);
        if (action === 'turn' || action === 'turnback') await press('up', 180);
        await sleep(150);
        const square = await page.evaluate(() => window.__rec.last && window.__rec.last.shape === '0,0 0,1 1,0 1,1');
        if (!(square && (action === 'turn' || action === 'turnback'))) return;
      }
    };
    const kind = { left: 'moves', right: 'moves', up: 'pushes', turn: 'turns', turnback: 'turns' };
    const cases = [
      { what: 'one tap', touches: [[0, 40]], want: 1 },
      { what: 'two taps 0.3 s apart', touches: [[0, 40], [300, 40]], want: 2 },
      { what: 'five fast taps', touches: [[0, 30], [90, 30], [180, 30], [270, 30], [360, 30]], want: 5 },
      { what: 'a hold of 1 s', touches: [[0, 1000]], hold: true },
    ];
    const table = [];
    for (const [action, label] of [['left', '◀'], ['right', '▶'], ['up', '▲'], ['turnback', '↺'], ['turn', '↻']]) {
      const row = [label];
      for (const c of cases) {
        // A case that misses is played once more: a machine loaded by other work can hold a frame
        // back past a delay now and then, and a fault of the taps' own shows in both tries.
        let first = '';
        for (let attempt = 0; attempt < 2; attempt++) {
          await ready(action);
          const before = (await counts())[kind[action]];
          await page.evaluate(() => { window.__rec.t0 = performance.now(); window.__rec.times = []; });
          const t0 = Date.now();
          for (const [when, length] of c.touches) {
            await sleep(Math.max(0, when - (Date.now() - t0)));
            await press(action, length);
          }
          await sleep(500);
          const done = (await counts())[kind[action]] - before;
          await sleep(400);
          const after = (await counts())[kind[action]] - before;
          // A hold: repeats, about every delay and a frame, and nothing once let go.
          const ok = c.hold ? done >= 4 && after === done : done === c.want && after === done;
          const times = ok || action !== 'up' ? '' : `; pushes at ${(await counts()).times.join(', ')} ms`;
          const what = `${label} ${c.what}: ${done} ${kind[action]}${c.hold ? ' (repeats, none after)' : ` (${c.want} wanted)`}` +
            (after !== done ? `, ${after} by 0.9 s` : '') + times;
          if (ok || attempt === 1) {
            row.push(done);
            check(ok, what + (first ? ` (at the second try; the first: ${first})` : ''));
            break;
          }
          first = what;
        }
      }
      table.push(row);
    }
    console.log('taps: button | ' + cases.map((c) => c.what).join(' | '));
    for (const row of table) console.log(`taps: ${row[0]} | ${row.slice(1).join(' | ')}`);
  } finally {
    await browser.close();
  }
  process.exit(failed() ? 1 : 0);
})().catch((e) => { console.error('smoke-web:', e); process.exit(1); });
