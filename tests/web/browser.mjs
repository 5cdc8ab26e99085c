// Starting what the browser test needs: the site's server and Debian's chromium as a phone.
import {spawn, execFileSync} from 'node:child_process';
import {existsSync} from 'node:fs';
import {fileURLToPath} from 'node:url';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// A phone held upright: 390 x 844 CSS pixels at three device pixels each, by touch.
export const PHONE = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                      hasTouch: true};
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 ' +
                    '(KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36';

export function findChromium() {
  for (const name of ['HEAPFALL_CHROMIUM', 'CHROMIUM', 'CHROME_PATH']) {
    const value = process.env[name];
    if (value) {
      if (!existsSync(value)) throw new Error(`${name}=${value}: no such file`);
      return value;
    }
  }
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], {encoding: 'utf8'}).trim();
    } catch {
      // not on PATH: try the next name
    }
  }
  throw new Error('chromium not found on PATH (Debian: apt-get install chromium) and ' +
                  'HEAPFALL_CHROMIUM is not set');
}

export async function launch(profile, {extraArgs = []} = {}) {
  const args = [
    '--headless=new',
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--no-default-browser-check', '--disable-quic',
    `--window-size=${PHONE.width},${PHONE.height}`,
    ...extraArgs,
  ];
  // Chromium's sandbox cannot run as root; nobody else gets it turned off.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: PHONE,
    protocolTimeout: 120000,
    dumpio: !!process.env.HEAPFALL_BROWSER_LOG,
  });
}

export async function phonePage(browser) {
  const page = await browser.newPage();
  await page.setUserAgent(PHONE_AGENT);
  await page.setViewport(PHONE);
  // A phone's rule for sound, which headless chromium does not keep (and whose pages count as
  // touched from the start): a page's audio starts held, and resuming it does nothing until
  // the player has made a gesture (the end of a touch, a click, a key; not a touch's start).
  await page.evaluateOnNewDocument(() => {
    const Real = window.AudioContext;
    if (!Real) return;
    let gestured = false;
    for (const type of ['touchend', 'pointerup', 'mousedown', 'keydown', 'click']) {
      window.addEventListener(type, (e) => { if (e.isTrusted) gestured = true; },
                              {capture: true});
    }
    const resume = Real.prototype.resume;
    Real.prototype.resume = function () {
      return gestured ? resume.call(this) : Promise.resolve();
    };
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        if (!gestured) this.suspend();
      }
    };
    window.webkitAudioContext = window.AudioContext;
  });
  page.heapfallLog = [];
  page.on('console', (m) => page.heapfallLog.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.heapfallLog.push(`pageerror: ${e.message}`));
  return page;
}

// The site's own server script, on a free port the first time and the same port (the same
// origin, so the same storage and service worker) when started again.
export async function startServer(site, port = 0) {
  const child = spawn('python3', [path.join(ROOT, 'scripts', 'web-serve'), '--dir', site,
                                  '--port', String(port), '--quiet'],
                      {stdio: ['ignore', 'pipe', 'pipe']});
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('web-serve printed no address in 10 s')),
                             10000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/Heapfall: (http:\/\/[^\s]+)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`web-serve exited ${code}: ${err.trim()}`));
    });
  });
  return {child, url, port: Number(new URL(url).port),
          stop: () => new Promise((resolve) => {
            if (child.exitCode !== null || child.signalCode !== null) return resolve();
            child.once('exit', resolve);
            child.kill('SIGTERM');
          })};
}
