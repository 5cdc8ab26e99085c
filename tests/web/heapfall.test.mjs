// The web build in Debian's chromium, driven as a phone: the page, a throw and a merge, a
// level played to its end by the automatic player, progress kept over a reload and a killed
// browser, a second tab that saves nothing, an offline start and a new version taking over.
// Screenshots of each step go to build/web/screens/.
//
//   node --test tests/web/heapfall.test.mjs     (make web-test builds the site first)
import {test, before, after, afterEach} from 'node:test';
import assert from 'node:assert/strict';
import {cpSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {ROOT, PHONE, launch, phonePage, startServer} from './browser.mjs';
import {decodePng, region, difference} from './png.mjs';

const WEB = path.join(ROOT, 'build', 'web');
const SITE = process.env.HEAPFALL_SITE || path.join(WEB, 'site');
const SCREENS = path.join(WEB, 'screens');
const WORK = path.join(WEB, 'test');  // the served copy of the site and the browser profile
const SERVED = path.join(WORK, 'site');
const PROFILE = path.join(WORK, 'profile');
const SKY = [143, 201, 242];  // the loading cover's and the sky's top colour

let server = null;
let browser = null;
const openPages = [];  // closed after each step, passed or failed

// --- helpers -------------------------------------------------------------------------------

async function until(what, fn, {timeout = 30000, every = 100} = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await fn();
    if (last) return last;
    if (Date.now() > end) throw new Error(`${what}: not within ${timeout / 1000} s`);
    await new Promise((r) => setTimeout(r, every));
  }
}

// The game's own report of the run (window.heapfallReport: an object, its JSON, or a
// function giving either).
async function report(page) {
  return page.evaluate(() => {
    let r = window.heapfallReport;
    if (typeof r === 'function') r = r();
    if (typeof r === 'string') r = JSON.parse(r);
    return r ? JSON.parse(JSON.stringify(r)) : null;
  });
}

async function pageState(page) {
  return page.evaluate(() => window.heapfallPage && {...window.heapfallPage});
}

async function shot(page, name) {
  const file = path.join(SCREENS, name);
  const png = await page.screenshot({path: file, type: 'png'});
  return decodePng(Buffer.from(png));
}

function logOf(page) {
  return page.heapfallLog.slice(-15).join('\n    ');
}

// The Web Lock a game page holds while it saves: free once the pages before have gone (the
// browser lets it go a moment after a page closes). Asked from a page of the same origin that
// runs no game.
async function lockFree(browserToUse) {
  const probe = await browserToUse.newPage();
  try {
    await probe.goto(server.url + 'build.json');
    await until('the store lock of the pages closed before', () => probe.evaluate(async () => {
      const {held} = await navigator.locks.query();
      return !held.some((l) => l.name === 'heapfall-store');
    }), {timeout: 20000, every: 200});
  } finally {
    await probe.close();
  }
}

async function open(query = '', {browserToUse = browser, alone = true} = {}) {
  if (alone) await lockFree(browserToUse);
  const page = await phonePage(browserToUse);
  openPages.push(page);
  await page.goto(server.url + query, {waitUntil: 'load'});
  return page;
}

async function running(page, what) {
  const state = await until(`${what}: the game starting`, async () => {
    const s = await pageState(page);
    return s && (s.state === 'running' || s.failed) ? s : null;
  }, {timeout: 60000});
  assert.equal(state.failed, null, `${what}: the page shows "${state.failed}"\n    ${logOf(page)}`);
  return state;
}

// The game has not stopped (window.heapfallExitCode is set when its run ends).
async function stillRunning(page, what) {
  const code = await page.evaluate(() => window.heapfallExitCode);
  assert.equal(code, undefined, `${what}: the game stopped with exit code ${code}\n    ` +
               logOf(page));
}

async function tapCentre(page, y = 0.55) {
  await page.touchscreen.tap(PHONE.width / 2, Math.round(PHONE.height * y));
}

// Where the game lays an interface element out (window.heapfallElement), as fractions of the
// canvas from its top left (x0, y0, x1, y1), or null while it is not shown.
async function element(page, name) {
  const e = await page.evaluate((n) => window.heapfallElement?.(n) ?? null, name);
  if (!e) return null;
  const [w, h] = e.screen;
  const [x0, y0, x1, y1] = e.rect;
  return [x0 / w, 1 - y1 / h, x1 / w, 1 - y0 / h];
}

// The element once it stands still (screens slide in when they open).
async function settled(page, name, what) {
  let last = null;
  return until(`${what}: ${name} on screen`, async () => {
    const now = await element(page, name);
    const same = now && last && now.every((v, i) => Math.abs(v - last[i]) < 1e-4);
    last = now;
    return same ? now : null;
  }, {timeout: 30000, every: 300});
}

// Holds the store lock from a page of the site that runs no game, as a tab that is slow to
// close would, for `ms` once it gets it (queued behind a game page holding it).
async function holdLock(ms) {
  const probe = await browser.newPage();
  openPages.push(probe);
  await probe.goto(server.url + 'build.json');
  await probe.evaluate((hold) => {
    window.__held = new Promise((got) => {
      navigator.locks.request('heapfall-store', () => {
        got();
        return new Promise((r) => setTimeout(r, hold));
      });
    });
  }, ms);
  return probe;
}

// Reads what a page reports, through its own reloads (a navigation in between is no answer).
async function storeOf(page) {
  try {
    return (await report(page))?.store ?? null;
  } catch {
    return null;
  }
}

async function noticeOf(page) {
  return page.evaluate(() => {
    const n = document.getElementById('notice');
    return n && !n.hidden ? n.textContent : '';
  }).catch(() => null);
}

function levelResult(r, level) {
  return (r?.levels || []).find((l) => l.level === level && (l.completed || l.game_over));
}

// --- the run ---------------------------------------------------------------------------------

before(async () => {
  assert.ok(existsSync(path.join(SITE, 'index.html')),
            `${SITE}/index.html is missing: build the site first (make web)`);
  rmSync(WORK, {recursive: true, force: true});
  mkdirSync(SCREENS, {recursive: true});
  cpSync(SITE, SERVED, {recursive: true});
  server = await startServer(SERVED);
  browser = await launch(PROFILE);
});

afterEach(async () => {
  for (const page of openPages.splice(0)) await page.close().catch(() => {});
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
});

test('the first download fits the 4 MB compressed budget', () => {
  const build = JSON.parse(readFileSync(path.join(SITE, 'build.json'), 'utf8'));
  const lines = Object.entries(build.files)
    .map(([n, f]) => `${n} ${(f.gzip / 1e6).toFixed(2)} MB`).join(', ');
  assert.ok(build.total.gzip <= build.total.budget_gzip,
            `the site is ${(build.total.gzip / 1e6).toFixed(2)} MB gzipped, over ` +
            `${build.total.budget_gzip / 1e6} MB: ${lines}`);
});

test('without WebGL 2 the page says so instead of going blank', async () => {
  const page = await phonePage(browser);
  openPages.push(page);
  await page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
    };
  });
  await page.goto(server.url, {waitUntil: 'load'});
  const text = await until('the missing WebGL 2 message', () => page.evaluate(() => {
    const m = document.getElementById('message');
    return m && !m.hidden ? document.getElementById('message-text').textContent : null;
  }));
  assert.match(text, /WebGL 2/, 'the message names what is missing');
  const img = await shot(page, '01-no-webgl2.png');
  // A cover of the page's sky with white text on it, not a blank page.
  const middle = region(img, [0.05, 0.3, 0.95, 0.7]);
  assert.ok(middle.share([255, 255, 255], 40) > 0.005, 'the message text is not on screen');
  assert.ok(region(img, [0, 0, 1, 0.1]).share(SKY, 30) > 0.8, 'the cover is not on screen');
  await page.close();
});

test('an address with a bad option shows why the game stopped', async () => {
  const page = await phonePage(browser);
  openPages.push(page);
  await page.goto(server.url + '?level=999&store=:memory:', {waitUntil: 'load'});
  const text = await until('the message of the stopped game', () => page.evaluate(() => {
    const m = document.getElementById('message');
    return m && !m.hidden ? document.getElementById('message-text').textContent : null;
  }));
  assert.match(text, /no level 999/, 'the message does not say what was wrong');
  assert.equal(await page.evaluate(() => window.heapfallExitCode), 2);
  await shot(page, '01-bad-option.png');
  await page.close();
});

let firstShot = null;

test('the page loads with a progress bar into the game, full screen as a phone', async () => {
  const page = await phonePage(browser);
  openPages.push(page);
  await page.evaluateOnNewDocument(() => {
    window.__progress = [];
    new MutationObserver(() => {
      const bar = document.getElementById('bar');
      if (bar) window.__progress.push(Number(bar.getAttribute('aria-valuenow')));
    }).observe(document, {subtree: true, attributes: true, attributeFilter: ['aria-valuenow']});
  });
  await page.goto(server.url, {waitUntil: 'load'});
  await running(page, 'first visit');
  const progress = await page.evaluate(() => window.__progress);
  assert.ok(progress.length >= 2 && progress.at(-1) === 100,
            `the progress bar did not run up to 100 % (saw ${progress.join(', ')})`);

  const layout = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    const ev = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
    c.dispatchEvent(ev);
    const body = getComputedStyle(document.body);
    return {x: r.left, y: r.top, w: r.width, h: r.height, pw: c.width, ph: c.height,
            scrollable: document.scrollingElement.scrollHeight > innerHeight ||
                        document.scrollingElement.scrollWidth > innerWidth,
            touchAction: body.touchAction, userSelect: body.userSelect || body.webkitUserSelect,
            overscroll: body.overscrollBehaviorY, contextMenuBlocked: ev.defaultPrevented,
            viewport: document.querySelector('meta[name=viewport]').content,
            screen: window.heapfallScreen()};
  });
  assert.deepEqual([layout.x, layout.y, layout.w, layout.h], [0, 0, 390, 844],
                   'the canvas does not fill the phone\'s screen');
  assert.deepEqual([layout.pw, layout.ph], [1170, 2532],
                   'the drawable does not follow devicePixelRatio 3');
  assert.equal(layout.scrollable, false, 'the page scrolls');
  assert.equal(layout.touchAction, 'none', 'touch-action is not none');
  assert.equal(layout.userSelect, 'none', 'text can be selected');
  assert.equal(layout.overscroll, 'none', 'pull to refresh is not held back');
  assert.ok(layout.contextMenuBlocked, 'a long press opens the context menu');
  assert.match(layout.viewport, /viewport-fit=cover/, 'the page ignores the safe area');
  assert.match(layout.viewport, /user-scalable=no/, 'the page can be zoomed');
  assert.equal(layout.screen.pixelRatio, 3);

  // A phone holds a page's sound until the player's first gesture: the first touches must
  // start it.
  const sound = () => page.evaluate(() => window.Module?.SDL2?.audioContext?.state ?? null);
  await until('the sound output open', sound);
  assert.equal(await sound(), 'suspended', 'the sound runs before any touch: the test ' +
               'browser does not hold it as a phone does');

  // A hostile hand: two fingers pinching outwards, a long press and a double tap move,
  // zoom or select nothing.
  const cdp = await page.createCDPSession();
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints:
    points.map(([x, y], id) => ({x, y, id, radiusX: 8, radiusY: 8, force: 1}))});
  await touch('touchStart', [[180, 500], [210, 540]]);
  for (let i = 1; i <= 10; i++) {
    await touch('touchMove', [[180 - 12 * i, 500 - 20 * i], [210 + 12 * i, 540 + 20 * i]]);
  }
  await touch('touchEnd', []);
  await touch('touchStart', [[100, 700]]);
  await new Promise((r) => setTimeout(r, 900));
  await touch('touchEnd', []);
  await page.touchscreen.tap(100, 300);
  await page.touchscreen.tap(100, 300);
  await cdp.detach();
  const after = await page.evaluate(() => ({
    scale: window.visualViewport ? window.visualViewport.scale : 1,
    scroll: [window.scrollX, window.scrollY, document.scrollingElement.scrollTop],
    selected: String(document.getSelection()),
  }));
  assert.equal(after.scale, 1, 'a pinch zoomed the page');
  assert.deepEqual(after.scroll, [0, 0, 0], 'a touch scrolled the page');
  assert.equal(after.selected, '', 'a long press selected text');
  await stillRunning(page, 'after pinching');
  await until('the first touches starting the sound', async () => (await sound()) === 'running',
              {timeout: 5000});

  // The drawable follows the pixel ratio when it changes (another screen, a zoom).
  await page.setViewport({...PHONE, deviceScaleFactor: 2});
  await until('the drawable at the new pixel ratio', () => page.evaluate(() => {
    const c = document.getElementById('canvas');
    return c.width === 780 && c.height === 1688;
  }), {timeout: 10000});
  // A wide window (a tablet on its side, a laptop): the canvas is the tallest phone-shaped
  // rectangle, centred, and the game draws at its size.
  await page.setViewport({width: 1000, height: 800, deviceScaleFactor: 1, isMobile: false,
                          hasTouch: true});
  const wide = await until('the canvas letterboxed in a wide window', () => page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return c.width === 450 && c.height === 800 ? [r.left, r.top, r.width, r.height] : null;
  }), {timeout: 10000});
  assert.deepEqual(wide, [275, 0, 450, 800], 'the canvas is not a centred 9:16 rectangle');
  await page.setViewport(PHONE);
  await until('the drawable back at ratio 3', () => page.evaluate(() =>
    document.getElementById('canvas').width === 1170), {timeout: 10000});

  // Installable: the manifest names the game, portrait and full screen, with its icons.
  const app = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const m = await (await fetch(link.href)).json();
    const icons = [];
    for (const icon of m.icons) {
      const bytes = new Uint8Array(await (await fetch(new URL(icon.src, link.href))).arrayBuffer());
      icons.push({...icon, bytes: Array.from(bytes)});
    }
    return {m, icons};
  });
  assert.equal(app.m.name, 'Heapfall');
  assert.equal(app.m.orientation, 'portrait');
  assert.equal(app.m.display, 'fullscreen');
  for (const size of ['192x192', '512x512']) {
    for (const purpose of ['any', 'maskable']) {
      const icon = app.icons.find((i) => i.sizes === size && i.purpose === purpose);
      assert.ok(icon, `no ${purpose} icon of ${size}`);
      const img = decodePng(Buffer.from(icon.bytes));
      assert.equal(`${img.width}x${img.height}`, size, `${icon.src} is not ${size}`);
      assert.ok(region(img).colours > 20, `${icon.src} is blank`);
    }
  }

  await new Promise((r) => setTimeout(r, 1500));  // the screen's opening animation
  firstShot = await shot(page, '02-start.png');
  await stillRunning(page, 'the first screen');
  // Level 1 in play: the sky over most of the middle, the belt, the HUD and the platform.
  const sky = region(firstShot, [0, 0.25, 1, 0.45]).share(SKY, 40);
  assert.ok(sky > 0.5, `the game's first screen shows no sky (${(sky * 100).toFixed(0)} %)`);
  const whole = region(firstShot);
  assert.ok(whole.colours > 40, `the game's first screen looks blank (${whole.colours} colours)`);
  assert.equal(await page.evaluate(() => document.getElementById('loading').hidden), true,
               'the loading cover is still over the game');
  await page.close();
});

test('a tap throws a piece, and merges score points', async () => {
  const page = await open();
  await running(page, 'play by touch');
  await until('the first screen taking touches', async () => (await report(page)) !== null);
  const before = await report(page);
  const throws0 = before.throws ?? 0;
  await until('a tap throwing a piece', async () => {
    await tapCentre(page);
    return ((await report(page)).throws ?? 0) > throws0;
  }, {timeout: 20000, every: 700});
  await shot(page, '03-throw.png');
  // Pieces thrown at one spot pile up; three alike touching merge.
  const merged = await until('a merge scoring points', async () => {
    await tapCentre(page);
    const r = await report(page);
    return r.merges > 0 && r.score > 0 ? r : null;
  }, {timeout: 150000, every: 1400});
  assert.ok(merged.score >= 100, `a merge scored ${merged.score}`);
  // Several fingers reach the game as several touches: as on the desktop, a throw is one
  // finger alone, so two landing together throw nothing, and the next tap throws again.
  const cdp = await page.createCDPSession();
  const points = [[PHONE.width / 2 - 30, 460], [PHONE.width / 2 + 30, 470]]
    .map(([x, y], id) => ({x, y, id, radiusX: 8, radiusY: 8, force: 1}));
  const thrown = (await report(page)).throws;
  for (let i = 0; i < 4; i++) {
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: points});
    await new Promise((r) => setTimeout(r, 150));
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await new Promise((r) => setTimeout(r, 700));
  }
  await cdp.detach();
  assert.equal((await report(page)).throws, thrown, 'two fingers together threw a piece');
  await until('a tap throwing after them', async () => {
    await tapCentre(page);
    return (await report(page)).throws > thrown;
  }, {timeout: 20000, every: 700});
  await stillRunning(page, 'after two fingers');
  // Software WebGL at 1170 x 2532 misses the display's every frame: the world's resolution
  // must have stepped down.
  const steps = (await report(page)).frames_shown?.render_scale ?? [];
  const lowered = steps.filter((st) => st.scale < 1 && st.frames > 0);
  assert.ok(lowered.length > 0, 'the render scale stayed at full resolution through late ' +
            `frames: ${JSON.stringify(steps)}`);
  const img = await shot(page, '04-merge-score.png');
  assert.ok(difference(firstShot, img, [0, 0, 1, 0.25]) > 0.002,
            'the HUD did not change with the score');
  await page.close();
});

// A phone with a tall notch and a home bar, and the page told so (?safe-area=top,right,
// bottom,left in CSS pixels, in place of the browser's env(safe-area-inset-*)).
const INSETS = {top: 120, right: 24, bottom: 90, left: 24};
let playRects = {};  // the buttons in play without insets, for the notice's place

test('the interface keeps inside the safe area; Esc opens the pause card and Esc resumes',
     async () => {
  const names = ['UI/Game/PauseButton', 'UI/Game/Hud/SimpleBlock', 'UI/Game/SoundButton',
                 'UI/Game/MusicButton'];
  const plain = await open('?level=1&store=:memory:');
  await running(plain, 'no insets');
  const before = {};
  for (const n of names) before[n] = await settled(plain, n, 'no insets');
  const plainShot = await shot(plain, '05-no-insets.png');
  playRects = Object.fromEntries(Object.entries(before).filter(([n]) => /Button/.test(n)));
  await plain.close();

  const {top, right, bottom, left} = INSETS;
  const page = await open(`?level=1&store=:memory:&safe-area=${top},${right},${bottom},${left}`);
  await running(page, 'with insets');
  const screen = await page.evaluate(() => window.heapfallScreen());
  assert.deepEqual(screen.safe, INSETS, 'the page does not hand the asked insets to the game');
  const safe = [left / PHONE.width, top / PHONE.height, 1 - right / PHONE.width,
                1 - bottom / PHONE.height];
  const inside = (r) => r[0] >= safe[0] - 1e-3 && r[1] >= safe[1] - 1e-3 &&
                        r[2] <= safe[2] + 1e-3 && r[3] <= safe[3] + 1e-3;
  const css = (r) => r.map((v, i) => Math.round(v * (i % 2 ? PHONE.height : PHONE.width)));
  const after = {};
  for (const n of names) {
    after[n] = await settled(page, n, 'with insets');
    assert.ok(inside(after[n]), `${n} at ${css(after[n])} (CSS px) is outside the safe area ` +
              `${css(safe)}`);
  }
  assert.ok(!inside(before['UI/Game/PauseButton']), 'the test\'s notch is too small to show');
  assert.ok(after['UI/Game/PauseButton'][1] > before['UI/Game/PauseButton'][1] + 0.02,
            'the pause button did not move down from under the notch');
  assert.ok(after['UI/Game/SoundButton'][3] < before['UI/Game/SoundButton'][3] - 0.02,
            'the sound button did not move up from the home bar');
  const img = await shot(page, '05-safe-area.png');
  // The button is drawn where the game says: its picture there, sky where it was.
  const was = before['UI/Game/PauseButton'], now = after['UI/Game/PauseButton'];
  const button = region(plainShot, was).mean;
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 20);
  assert.ok(near(region(img, now).mean, button),
            `the pause button is not drawn in its new place (${region(img, now).mean} there, ` +
            `${button} before)`);
  assert.ok(difference(plainShot, img, [was[0], was[1], was[2], Math.min(was[3], safe[1])]) > 0.3,
            'the pause button is still drawn under the notch');

  // Esc: the pause card, inside the safe area; a second Esc resumes (a page cannot quit).
  const throws = (await report(page)).throws ?? 0;
  await page.keyboard.press('Escape');
  const card = await settled(page, 'UI/Pause/Card', 'Esc');
  assert.ok(inside(card), `the pause card at ${css(card)} is outside the safe area`);
  await shot(page, '05-pause-card.png');
  await tapCentre(page);
  await new Promise((r) => setTimeout(r, 600));
  assert.equal((await report(page)).throws ?? 0, throws, 'a tap threw a piece under the card');
  await page.keyboard.press('Escape');
  await until('the second Esc closing the card', async () =>
    (await element(page, 'UI/Pause/Card')) === null, {timeout: 10000});
  await stillRunning(page, 'after two Esc presses');
  await settled(page, 'UI/Game/PauseButton', 'after Esc');

  // Another tab over it: the page is hidden, its sound stops; back, the card is up.
  const sound = () => page.evaluate(() => window.Module?.SDL2?.audioContext?.state ?? null);
  await tapCentre(page, 0.5);  // a gesture, so the page may play sound
  await until('the sound running', async () => (await sound()) === 'running', {timeout: 5000});
  const cover = await browser.newPage();
  openPages.push(cover);
  await until('the game page hidden', () => page.evaluate(() =>
    document.visibilityState === 'hidden'), {timeout: 10000});
  await until('the sound stopping while hidden', async () => (await sound()) === 'suspended',
              {timeout: 5000});
  await cover.close();
  await page.bringToFront();
  const back = await settled(page, 'UI/Pause/Card', 'back from hiding');
  assert.ok(back, 'the game did not pause while hidden');
  await until('the sound again', async () => (await sound()) === 'running', {timeout: 5000});
  await page.close();
});

let levelEndShot = null;

test('the automatic player plays level 1 to its end; a kill right after keeps the result',
     async () => {
  const page = await open('?bot=1&seed=3&level=1&store=default');
  await running(page, 'the automatic player');
  const ended = await until('level 1 ending', async () => {
    const r = await report(page);
    return levelResult(r, 1) ? r : null;
  }, {timeout: 240000, every: 50});
  // Killed at once: the result must already be on its way to disk.
  const killedAt = Date.now();
  await new Promise((r) => setTimeout(r, 250));
  browser.process().kill('SIGKILL');
  await new Promise((r) => browser.process().exitCode !== null ? r() :
                           browser.process().once('exit', r));
  assert.ok(levelResult(ended, 1).completed, `level 1 ended without a pass: ` +
            JSON.stringify(levelResult(ended, 1)));
  browser = await launch(PROFILE);
  const again = await open();
  await running(again, 'after the killed browser');
  const r = await until('the kept progress in the report', async () => {
    const rep = await report(again);
    return rep?.store ? rep : null;
  });
  assert.ok(r.store.passed?.includes(1),
            `level 1 is not kept as passed after the kill ${Date.now() - killedAt} ms after ` +
            `the level end: ${JSON.stringify(r.store)}`);
  assert.ok(r.store.score >= levelResult(ended, 1).score,
            `the accumulated score ${r.store.score} lacks the level's ${levelResult(ended, 1).score}`);
  await new Promise((res) => setTimeout(res, 1500));
  levelEndShot = await shot(again, '05-after-kill.png');
  await again.close();
});

test('a reload keeps the progress: the game opens on the level choice', async () => {
  const page = await open();
  await running(page, 'reload');
  await page.reload({waitUntil: 'load'});
  await running(page, 'reload');
  const r = await until('the report', async () => (await report(page))?.store);
  assert.ok(r.passed?.includes(1), `level 1 is not passed after a reload: ${JSON.stringify(r)}`);
  await new Promise((res) => setTimeout(res, 1500));
  const img = await shot(page, '06-reload.png');
  assert.ok(difference(firstShot, img, [0, 0.15, 1, 0.85]) > 0.05,
            'after a reload the screen looks like a first start, not the level choice');
  await page.close();
});

test('a second tab reads the progress, saves nothing and says so', async () => {
  const first = await open();
  await running(first, 'first tab');
  await until('the first tab saving', async () => (await report(first))?.store?.saving === true);
  const second = await open('', {alone: false});
  await running(second, 'second tab');
  const r = await until('the second tab giving up saving', async () => {
    const rep = await report(second);
    return rep?.store && rep.store.saving === false ? rep : null;
  });
  assert.ok(r.store.passed?.includes(1), 'the second tab did not read the progress');
  const notice = await second.evaluate(() => {
    const n = document.getElementById('notice');
    return n.hidden ? '' : n.textContent;
  });
  assert.match(notice, /not saved/i, 'the second tab does not say that it saves nothing');
  const img = await shot(second, '07-second-tab.png');
  const box = await second.evaluate(() => {
    const r = document.getElementById('notice').getBoundingClientRect();
    return [r.left / innerWidth, r.top / innerHeight, r.right / innerWidth, r.bottom / innerHeight];
  });
  assert.ok(region(img, box).share([255, 255, 255], 30) > 0.02, 'the notice is not on screen');
  // It covers none of the buttons, on the level choice or in play.
  const apart = (a, b) => a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1];
  const buttons = {...playRects};
  for (const name of ['UI/LevelChoice/SoundButton', 'UI/LevelChoice/MusicButton']) {
    buttons[name] = await settled(second, name, 'the level choice');
  }
  for (const [name, at] of Object.entries(buttons)) {
    assert.ok(apart(box, at), `the notice covers ${name}`);
  }
  assert.equal((await report(first)).store.saving, true, 'the first tab stopped saving');
  await second.close();
  await first.close();
});

test('a reload while the old page is slow to let go of the store still saves', async () => {
  const page = await open();
  await running(page, 'before the reload');
  await until('the page saving', async () => (await storeOf(page))?.saving === true);
  // The old page's lock passes to a stand-in that keeps it 2.5 s, as a page still closing on
  // a loaded machine would: the reloaded page waits for it and saves.
  const slow = await holdLock(2500);
  await page.bringToFront();  // a page in a tab behind gets no frames
  await page.reload({waitUntil: 'load'});
  await slow.evaluate(() => window.__held);
  await running(page, 'the reload');
  const store = await until('the reloaded page saving', () => storeOf(page), {timeout: 30000});
  assert.equal(store.saving, true, 'the reloaded page gave up waiting and saves nothing; ' +
               `notice: "${await noticeOf(page)}"\n    ${logOf(page)}`);
  assert.ok(store.passed?.includes(1), 'the reloaded page lost the progress');
  await page.close();
  await slow.close();
});

test('a tab whose lock comes late reloads to save instead of writing its old copy',
     async () => {
  await lockFree(browser);
  // A tab opened while another holds the store, which closes five seconds later.
  const other = await holdLock(5000);
  await other.evaluate(() => window.__held);
  const page = await open('', {alone: false});
  await running(page, 'beside another tab');
  await until('the tab reading only', async () => (await storeOf(page))?.saving === false);
  assert.match(await noticeOf(page), /not saved/i, 'the reading tab does not say so');
  await until('the tab reloading and saving once the lock is free', async () => {
    const store = await storeOf(page);
    const state = await page.evaluate(() => window.heapfallPage?.state).catch(() => null);
    return state === 'running' && store?.saving === true;
  }, {timeout: 30000, every: 200});
  assert.equal(await noticeOf(page), '', 'the notice stays after the reload');
  assert.ok((await storeOf(page)).passed?.includes(1), 'the reloaded tab lost the progress');
  await page.close();
  await other.close();
});

// A collector on another origin, as the README asks of one: it answers the CORS preflight
// for the page's origin, with credentials for the beacon (which a browser always sends with
// them), and keeps every post; the next `refuse` posts are answered 503.
async function collector() {
  const posts = [];
  const preflights = [];
  let refuse = 0;
  const server = http.createServer((req, res) => {
    const cors = {'Access-Control-Allow-Origin': req.headers.origin || '*',
                  'Access-Control-Allow-Credentials': 'true',
                  'Access-Control-Allow-Methods': 'POST',
                  'Access-Control-Allow-Headers': 'Content-Type'};
    if (req.method === 'OPTIONS') {
      preflights.push(req.headers.origin);
      res.writeHead(204, cors).end();
      return;
    }
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      const refused = refuse > 0;
      if (refused) refuse--;
      posts.push({at: Date.now(), refused, type: req.headers['content-type'], body});
      res.writeHead(refused ? 503 : 200, {...cors, 'Content-Type': 'application/json'})
        .end(refused ? '' : '{}');
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {posts, preflights, url: `http://127.0.0.1:${server.address().port}/v1/logs`,
          refuseNext: (n) => { refuse = n; },
          close: () => new Promise((r) => server.close(r))};
}

test('analytics go to ?analytics=URL by fetch, and what is queued goes with the page hiding',
     async () => {
  const sink = await collector();
  try {
    // The first post is refused: the record waits for the retry, two seconds on.
    sink.refuseNext(1);
    const page = await open(`?level=1&store=:memory:&analytics=${encodeURIComponent(sink.url)}`);
    await running(page, 'with a collector');
    const refused = await until('a post from the page', () => sink.posts[0], {timeout: 20000});
    assert.ok(refused.refused && /game_started/.test(refused.body),
              `the first post is not the level's start: ${refused.body.slice(0, 200)}`);
    assert.match(refused.type ?? '', /application\/json/);
    assert.ok(sink.preflights.includes(new URL(server.url).origin),
              `no CORS preflight from the page's origin (${sink.preflights})`);
    // Hidden before the retry: no frames run, so only the hiding can send it.
    const cover = await browser.newPage();
    openPages.push(cover);
    const sent = await until('the queued record going as the page hides', () =>
      sink.posts.find((p) => !p.refused && /game_started/.test(p.body)), {timeout: 10000})
      .catch((e) => {
        throw new Error(`${e.message}: posts ${JSON.stringify(sink.posts.map((p) =>
          [p.at - refused.at, p.refused]))}\n    ${logOf(page)}`);
      });
    assert.ok(sent.at - refused.at < 1900,
              `the record came ${sent.at - refused.at} ms after the refusal, as a retry would`);
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    await cover.close();
    await page.close();
  } finally {
    await sink.close();
  }
});

test('offline, the page starts from the service worker', async () => {
  const page = await open();
  await running(page, 'online visit');
  await until('the service worker controlling the page', () => page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return !!navigator.serviceWorker.controller;
  }), {timeout: 30000});
  await server.stop();
  await page.setOfflineMode(true);
  await page.reload({waitUntil: 'load'});
  await running(page, 'offline reload');
  await new Promise((res) => setTimeout(res, 1500));
  const img = await shot(page, '08-offline.png');
  assert.ok(region(img).colours > 40, 'the offline start looks blank');
  await page.setOfflineMode(false);
  await page.close();
});

test('a new build replaces the old one on the next visit', async () => {
  const old = JSON.parse(readFileSync(path.join(SERVED, 'build.json'), 'utf8')).build;
  const next = 'next' + old.slice(4);
  for (const name of ['index.html', 'page.js', 'sw.js', 'build.json']) {
    const file = path.join(SERVED, name);
    writeFileSync(file, readFileSync(file, 'utf8').replaceAll(old, next));
  }
  await server.stop();
  server = await startServer(SERVED, server.port);
  const page = await open();
  await running(page, 'the visit after a new build');
  assert.equal(await page.evaluate(() => window.heapfallPage.build), next,
               'the page is still the old build');
  const kept = await until('the new worker taking over with its cache alone', () =>
    page.evaluate(async (want) => {
      const reg = await navigator.serviceWorker.getRegistration();
      await reg?.update().catch(() => {});
      const keys = await caches.keys();
      return keys.some((k) => k.endsWith(want)) && keys.length === 1 ? keys : null;
    }, next), {timeout: 30000, every: 500});
  assert.deepEqual(kept, ['heapfall-' + next], 'the old build\'s cache is still there');
  await shot(page, '09-new-build.png');
  await page.close();
});
