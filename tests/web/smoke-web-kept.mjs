// Scores kept across two starts of `make web-run`: the server comes back on the same port, so the
// browser's storage for the page is the same. One browser profile for both starts, as a player's.
// Run from the repository's root; PLOMEK_WEB_TOOLS is where playwright-core is.
import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { check, failed, launchOptions, startGame } from './web-page.mjs';

const { chromium } = createRequire(path.join(process.env.PLOMEK_WEB_TOOLS, 'tools.js'))('playwright-core');

// A port that is free now; the server is then asked for it by number, as a player would.
const freePort = () => new Promise((ok, fail) => {
  const s = net.createServer().once('error', fail).listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => ok(port));
  });
});

// make web-run in a process group of its own, so that ending it ends the server it started.
function webRun(port) {
  const child = spawn('make', ['--no-print-directory', 'web-run', `PORT=${port}`], { detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  const address = new Promise((ok, fail) => {
    const look = (chunk) => {
      said += chunk;
      const m = said.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) ok(m[0]);
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.once('exit', (code) => fail(new Error(`make web-run ended (${code}): ${said}`)));
  });
  const stop = () => new Promise((ok) => {
    if (child.exitCode !== null || child.signalCode !== null) { ok(); return; }
    child.once('exit', () => ok());
    process.kill(-child.pid, 'SIGTERM');
  });
  return { address, stop, said: () => said };
}

const bestYellow = (page) => page.evaluate(() => {
  const d = document.getElementById('screen').getContext('2d').getImageData(30, 258, 80, 16).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) n += d[i] > 200 && d[i + 1] > 200 && d[i + 2] < 80;
  return n;
});

const framesCome = (page) => startGame(page);

(async () => {
  const port = await freePort();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'plomek-kept-'));
  let context = null, server = null;
  try {
    context = await chromium.launchPersistentContext(profile, { ...launchOptions, viewport: { width: 640, height: 480 } });
    server = webRun(port);
    const first = await server.address;
    check(first === `http://127.0.0.1:${port}/`, `make web-run PORT=${port} serves there (${first})`);
    const page = context.pages()[0] || await context.newPage();
    await page.goto(first);
    const started = await framesCome(page);
    const blank = started ? await bestYellow(page) : -1;
    if (started) {
      await page.locator('#screen').focus();
      await page.keyboard.down('ArrowUp');
      await page.waitForTimeout(800);
      await page.keyboard.up('ArrowUp');
      await page.keyboard.down('Escape');
      await page.waitForTimeout(100);
      await page.keyboard.up('Escape');
      await page.waitForFunction(() => /The game has ended/.test(document.getElementById('note').textContent), null,
        { timeout: 5000 }).catch(() => {});
      await page.waitForTimeout(500);  // the save is the browser's, after the game's end
    }
    await server.stop();

    // The next day: the server again, and the same browser on the same address.
    server = webRun(port);
    const second = await server.address;
    await page.goto(second);
    const again = await framesCome(page);
    const kept = again ? await bestYellow(page) : 0;
    check(started && again && blank === 0 && kept > 20 && second === first,
      `a score is kept across two starts of make web-run (BEST: ${blank} yellow pixels before, ${kept} after)`);
  } finally {
    if (context) await context.close();
    if (server) await server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.exit(failed() ? 1 : 0);
})().catch((e) => { console.error('smoke-web:', e); process.exit(1); });
