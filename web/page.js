// The page around the game: layout, loading, the service worker and what the game asks of
// the page (its screen and safe area, a notice line). The build writes the build id and the
// files' sizes in place of the @...@ marks.
(() => {
  'use strict';

  const BUILD = '@BUILD_ID@';
  const FILES = JSON.parse('@FILES@');  // name -> bytes, for the progress bar
  const NARROWEST = 9 / 21;              // width over height, as on the desktop
  const WIDEST = 9 / 16;

  const frame = document.getElementById('frame');
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const barFill = document.getElementById('bar-fill');
  const bar = document.getElementById('bar');
  const statusLine = document.getElementById('status');
  const probe = document.getElementById('safe-probe');
  const notice = document.getElementById('notice');

  // --- No browser gestures over the game --------------------------------------------------
  const stop = (e) => e.preventDefault();
  for (const type of ['contextmenu', 'selectstart', 'dragstart', 'dblclick',
                      'gesturestart', 'gesturechange', 'gestureend']) {
    document.addEventListener(type, stop, {passive: false});
  }
  // A moving finger would scroll, zoom or pull to refresh; the game reads touches itself.
  document.addEventListener('touchmove', stop, {passive: false});
  // Pinch zoom with ctrl + wheel on a laptop's touchpad.
  document.addEventListener('wheel', (e) => { if (e.ctrlKey) e.preventDefault(); },
                            {passive: false});

  // Keys (Esc for the pause card) go to the canvas: it takes the focus back at each touch.
  document.addEventListener('pointerdown', () => canvas.focus({preventScroll: true}));

  // --- Layout ------------------------------------------------------------------------------
  // The largest rectangle of a phone's proportions inside the viewport, centred; on a phone
  // held upright that is the whole screen.
  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    let w = vw, h = vh;
    const aspect = vw / Math.max(1, vh);
    if (aspect > WIDEST) w = Math.round(vh * WIDEST);
    else if (aspect < NARROWEST) h = Math.round(vw / NARROWEST);
    const left = Math.floor((vw - w) / 2), top = Math.floor((vh - h) / 2);
    Object.assign(frame.style, {left: left + 'px', top: top + 'px',
                                width: w + 'px', height: h + 'px'});
    return {left, top, width: w, height: h};
  }
  let rect = layout();

  // The safe area the page was told to take in place of the device's own (?safe-area=top,
  // right,bottom,left in CSS pixels): how a phone with a notch looks on any browser. It goes
  // to the probe and to the page's own lines through CSS variables.
  const forcedSafe = (() => {
    const text = new URLSearchParams(location.search).get('safe-area');
    if (!text) return null;
    const v = text.split(',').map(Number);
    if (v.length !== 4 || v.some((x) => !Number.isFinite(x) || x < 0 || x > 2000)) {
      console.warn('heapfall: safe-area wants four numbers, top,right,bottom,left:', text);
      return null;
    }
    return v;
  })();
  if (forcedSafe) {
    ['top', 'right', 'bottom', 'left'].forEach((side, i) => {
      document.documentElement.style.setProperty('--safe-' + side, forcedSafe[i] + 'px');
    });
  }

  // The screen the game should draw: CSS size of the canvas, the pixel ratio, and the safe
  // area (notch, rounded corners, home bar) as insets in CSS pixels from the canvas's edges.
  function screen() {
    const cs = getComputedStyle(probe);
    const inset = (side) => parseFloat(cs['padding' + side]) || 0;
    const vw = window.innerWidth, vh = window.innerHeight;
    const safe = {
      top: Math.max(0, inset('Top') - rect.top),
      right: Math.max(0, inset('Right') - (vw - rect.left - rect.width)),
      bottom: Math.max(0, inset('Bottom') - (vh - rect.top - rect.height)),
      left: Math.max(0, inset('Left') - rect.left),
    };
    return {width: rect.width, height: rect.height,
            pixelRatio: window.devicePixelRatio || 1, safe};
  }

  let layoutListeners = [];
  function relayout() {
    rect = layout();
    const s = screen();
    for (const f of layoutListeners) f(s);
  }
  window.addEventListener('resize', relayout);
  window.addEventListener('orientationchange', relayout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', relayout);

  // What the game calls: heapfallScreen() each time it sizes itself, onHeapfallLayout(f) to
  // hear of changes, heapfallNotice(text) for a line over the game ('' hides it).
  window.heapfallScreen = screen;
  window.onHeapfallLayout = (f) => { layoutListeners.push(f); };
  window.heapfallNotice = (text) => {
    notice.textContent = text || '';
    notice.hidden = !text;
  };

  // --- Messages instead of a blank page ------------------------------------------------------
  function fail(text) {
    loading.hidden = true;
    document.getElementById('message-text').textContent = text;
    document.getElementById('message').hidden = false;
    window.heapfallPage.failed = text;
  }
  window.heapfallPage = {build: BUILD, state: 'loading', failed: null, lastError: null};
  // The game ended itself (bad options in the address, bad data): the cover says why.
  window.heapfallFail = (text) => {
    const why = (window.heapfallPage.lastError || '').replace(/^heapfall:\s*/, '');
    fail(text + (why ? ' (' + why + ')' : '') + '. Open the page without its options after ' +
         'the "?", or reload to try again.');
  };

  function hasWebGL2() {
    try {
      const gl = document.createElement('canvas').getContext('webgl2');
      return !!gl;
    } catch (e) {
      return false;
    }
  }

  // --- Service worker: starts offline after the first visit ---------------------------------
  function registerWorker() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch((e) => {
      console.warn('heapfall: no offline copy:', e && e.message);
    });
  }

  // --- Loading with progress -------------------------------------------------------------------
  function setProgress(fraction, text) {
    const pct = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    barFill.style.width = pct + '%';
    bar.setAttribute('aria-valuenow', String(pct));
    if (text) statusLine.textContent = text;
  }

  const versioned = (name) => name + '?v=' + BUILD;

  async function fetchAll(names) {
    const total = names.reduce((sum, n) => sum + (FILES[n] || 0), 0) || 1;
    const got = Object.fromEntries(names.map((n) => [n, 0]));
    const update = () => {
      const done = Object.values(got).reduce((a, b) => a + b, 0);
      setProgress(done / total, 'Loading… ' + (done / 1e6).toFixed(1) + ' of ' +
                  (total / 1e6).toFixed(1) + ' MB');
    };
    const one = async (name) => {
      const response = await fetch(versioned(name));
      if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
      if (!response.body || !response.body.getReader) {
        const buf = await response.arrayBuffer();
        got[name] = buf.byteLength;
        update();
        return buf;
      }
      const reader = response.body.getReader();
      const chunks = [];
      let size = 0;
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        chunks.push(value);
        size += value.byteLength;
        got[name] = Math.min(size, FILES[name] || size);
        update();
      }
      const out = new Uint8Array(size);
      let at = 0;
      for (const c of chunks) { out.set(c, at); at += c.byteLength; }
      return out.buffer;
    };
    update();
    const buffers = await Promise.all(names.map(one));
    return Object.fromEntries(names.map((n, i) => [n, buffers[i]]));
  }

  function runScript(buffer) {
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(new Blob([buffer], {type: 'text/javascript'}));
      const script = document.createElement('script');
      script.src = url;
      script.onload = () => { URL.revokeObjectURL(url); resolve(); };
      script.onerror = () => reject(new Error('heapfall.js did not run'));
      document.body.appendChild(script);
    });
  }

  async function start() {
    if (!hasWebGL2()) {
      fail('Heapfall needs WebGL 2, which this browser does not offer (or has turned off). ' +
           'Try an up-to-date Chrome, Firefox or Safari, or turn on hardware acceleration.');
      return;
    }
    registerWorker();
    const names = ['heapfall.js', 'heapfall.wasm'];
    if (FILES['heapfall.data']) names.push('heapfall.data');
    let files;
    try {
      files = await fetchAll(names);
    } catch (e) {
      fail('Heapfall could not load (' + e.message + '). Check the connection and reload.');
      return;
    }
    setProgress(1, 'Starting…');
    window.heapfallPage.state = 'starting';

    const previous = window.Module || {};
    window.Module = Object.assign(previous, {
      canvas,
      wasmBinary: files['heapfall.wasm'],
      // The data package was fetched above with the progress bar; hand it over.
      getPreloadedPackage: (name) => files['heapfall.data'] || null,
      locateFile: (path) => versioned(path),
      setStatus: (text) => { if (text) statusLine.textContent = text; },
      printErr: (text) => {
        if (/^heapfall: /.test(text)) window.heapfallPage.lastError = text;
        console.warn(text);
      },
      monitorRunDependencies: () => {},
      onAbort: (what) => {
        fail('Heapfall stopped (' + (what || 'an error') + '). Reload the page to try again.');
      },
    });
    const postRun = [].concat(window.Module.postRun || []);
    postRun.push(() => {
      // The first frame follows at the next browser frame; keep the cover until then.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        if (window.heapfallPage.failed) return;
        loading.hidden = true;
        window.heapfallPage.state = 'running';
        canvas.focus({preventScroll: true});
      }));
    });
    window.Module.postRun = postRun;
    window.addEventListener('error', (e) => {
      if (window.heapfallPage.state !== 'running') {
        fail('Heapfall could not start (' + (e.message || 'a script error') + ').');
      }
    });
    try {
      await runScript(files['heapfall.js']);
    } catch (e) {
      fail('Heapfall could not start (' + e.message + '). Reload the page to try again.');
    }
  }

  start();
})();
