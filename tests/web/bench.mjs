// The frame benchmark in the browser beside the desktop's: bench_render's pile (300 pieces and
// the game's scenery, full resolution) at 1170 x 2532, in Debian's chromium as a phone (WebGL 2 on
// SwiftShader) and then natively (build/release/bench_render --size 1170x2532, Mesa's llvmpipe).
//
//   node tests/web/bench.mjs      (make web-bench builds both first)
import {execFileSync} from 'node:child_process';
import {existsSync} from 'node:fs';
import {mkdtempSync, rmSync} from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {ROOT, launch, phonePage, startServer} from './browser.mjs';

const site = path.join(ROOT, 'build', 'web', 'bench');
const desktop = path.join(ROOT, 'build', 'release', 'bench_render');
for (const [file, how] of [[path.join(site, 'bench_render_web.js'), 'make web-bench'],
                           [desktop, 'make web-bench']]) {
  if (!existsSync(file)) {
    console.error(`bench: ${file} is missing (${how} builds it)`);
    process.exit(1);
  }
}

const profile = mkdtempSync(path.join(os.tmpdir(), 'heapfall-bench-'));
const server = await startServer(site);
const browser = await launch(profile);
let result;
try {
  const page = await phonePage(browser);
  await page.goto(server.url, {waitUntil: 'load'});
  await page.waitForFunction(() => window.heapfallBench, {timeout: 300000, polling: 500});
  result = await page.evaluate(() => window.heapfallBench);
} finally {
  await browser.close().catch(() => {});
  await server.stop();
  rmSync(profile, {recursive: true, force: true});
}
if (result.error) {
  console.error(`bench: the browser's run failed: ${result.error}`);
  process.exit(1);
}
const f = (v) => v.toFixed(2);
console.log(`browser, chromium ${await chromiumVersion()} (WebGL 2 on SwiftShader): ` +
            `${result.width} x ${result.height}, 300 pieces and the game's scenery ` +
            `(${result.meshes} meshes, ${result.triangles} triangles, ${result.drawCalls} draw ` +
            `calls, ${result.sprites} sprites), ${result.frames} frames: median ` +
            `${f(result.median)} ms, p99 ${f(result.p99)} ms, max ${f(result.max)} ms; Draw() ` +
            `returns after median ${f(result.submitMedian)} ms`);
const native = execFileSync(desktop, ['--size', `${result.width}x${result.height}`],
                            {encoding: 'utf8'});
const line = native.split('\n').find((l) => l.startsWith('frame '));
console.log(`desktop, bench_render (llvmpipe): ${line ? line.slice(6) : native.trim()}`);

async function chromiumVersion() {
  const {findChromium} = await import('./browser.mjs');
  try {
    return execFileSync(findChromium(), ['--version'], {encoding: 'utf8'}).trim()
      .replace(/^\D+/, '');
  } catch {
    return '';
  }
}
