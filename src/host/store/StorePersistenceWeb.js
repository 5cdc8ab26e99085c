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

  // A tab that reloads lets its lock go as it unloads, a moment after the new page asks: the
  // new page waits a little for it before it takes itself for a second copy.
  Module['heapfallOwnsStore'] = true;
  if (navigator.locks && navigator.locks.request) {
    addRunDependency('heapfall-lock');
    var settled = false;
    var settle = function (owns) {
      if (settled) return;
      settled = true;
      Module['heapfallOwnsStore'] = owns;
      if (!owns) {
        console.warn('heapfall: the game is open in another tab; progress is read but not saved');
        if (typeof window.heapfallNotice === 'function') {
          window.heapfallNotice('Heapfall is open in another tab: ' +
                                'your progress is shown here but not saved.');
        }
      }
      removeRunDependency('heapfall-lock');
    };
    var controller = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var timer = setTimeout(function () {
      if (controller) controller.abort();
      settle(false);
    }, 1000);
    navigator.locks.request('heapfall-store', controller ? {signal: controller.signal} : {},
                            function () {
                              clearTimeout(timer);
                              settle(true);
                              return new Promise(function () {});  // held while the page lives
                            }).catch(function () { settle(false); });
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
