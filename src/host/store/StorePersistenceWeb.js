// Run before the program starts (emcc --pre-js): the player's files (progress store, settings,
// analytics queue) live under /persist, an IndexedDB file system read back before main(); the
// Web Lock "heapfall-store" says which tab of the game may write them.
var Module = typeof Module !== 'undefined' ? Module : {};
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  ENV['XDG_DATA_HOME'] = '/persist/data';
  ENV['XDG_CONFIG_HOME'] = '/persist/config';
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  addRunDependency('heapfall-persist');
  FS.syncfs(true, function (error) {
    if (error) console.warn('heapfall: progress could not be read from this browser:', error);
    removeRunDependency('heapfall-persist');
  });

  // Which tab writes: the one holding the Web Lock. A page that reloads lets the lock go as it
  // unloads, a moment after the new page asks (seconds on a loaded machine), so a reload waits
  // longer for it than a page opened beside a running one. Without the lock in time the tab
  // reads the progress and saves nothing. Its copy of the files is then older than the one the
  // other tab goes on writing, so a lock granted later never turns it into a saving tab: soon
  // after the start it reloads (and reads the files afresh), later it says how to save here.
  Module['heapfallOwnsStore'] = true;
  if (navigator.locks && navigator.locks.request) {
    addRunDependency('heapfall-lock');
    var navigation = performance.getEntriesByType ? performance.getEntriesByType('navigation') : [];
    var kind = navigation.length ? navigation[0].type : 'navigate';
    var patience = kind === 'reload' || kind === 'back_forward' ? 6000 : 1000;
    var reloadWithin = 20000;  // a late lock this soon after the start reloads the page
    var askedAt = Date.now();
    var settled = false;
    var notice = function (text) {
      if (typeof window.heapfallNotice === 'function') window.heapfallNotice(text);
    };
    var settle = function (owns) {
      if (settled) return;
      settled = true;
      Module['heapfallOwnsStore'] = owns;
      if (!owns) {
        console.warn('heapfall: the game is open in another tab; progress is read but not saved');
        notice('Open in another tab: your progress here is not saved.');
      }
      removeRunDependency('heapfall-lock');
    };
    var waiting = setTimeout(function () {
      if (typeof Module['setStatus'] === 'function') {
        Module['setStatus']('Waiting for the game in another tab…');
      }
    }, 400);
    var timer = setTimeout(function () { settle(false); }, patience);
    navigator.locks.request('heapfall-store', function () {
      clearTimeout(timer);
      clearTimeout(waiting);
      if (!settled) {
        settle(true);
        return new Promise(function () {});  // held while the page lives
      }
      if (Module['heapfallOwnsStore']) return undefined;
      if (Date.now() - askedAt < reloadWithin) {
        console.warn('heapfall: the other tab has closed; reloading to save here');
        window.heapfallPage && (window.heapfallPage.reloading = true);
        location.reload();
        return new Promise(function () {});  // kept until this page unloads
      }
      notice('The other tab has closed: reload this page to save your progress here.');
      return undefined;  // let it go: a tab opened next may save
    }).catch(function (e) {
      console.warn('heapfall: no store lock:', e && e.message);
      clearTimeout(timer);
      settle(false);
    });
  }

  // One copy to IndexedDB at a time; a change while one is under way gets one more after it.
  var syncing = false;
  var again = false;
  var sync = function () {
    if (!Module['heapfallOwnsStore']) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.warn('heapfall: progress could not be written to this browser:', error);
      if (again) {
        again = false;
        sync();
      }
    });
  };
  Module['heapfallSyncFiles'] = sync;
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') sync();
  });
  window.addEventListener('pagehide', sync);
});
