// Keeps the site in a cache of its build, so the game starts offline after the first visit.
// The build writes its id and file list in place of the @...@ marks, so a new build is a new
// worker: it fills its own cache, takes over at once and deletes the caches of older builds.
'use strict';

const BUILD = '@BUILD_ID@';
const CACHE = 'heapfall-' + BUILD;
// Files whose address carries the build id: taken from the cache first.
const VERSIONED = JSON.parse('@VERSIONED@');
// The page and what links to it by a fixed address: from the network first, the cache when
// the network is not there.
const PAGE = JSON.parse('@PAGE@');

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll([...PAGE, ...VERSIONED].map((u) => new Request(u, {cache: 'reload'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('heapfall-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

async function cacheFirst(request) {
  const cache = await caches.open(CACHE);
  const hit = await cache.match(request);
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok) await cache.put(request, response.clone());
  return response;
}

async function networkFirst(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request, {cache: 'no-cache'});
    if (response.ok) {
      // The page is kept under its address without the query (?bot=1, ?analytics=...).
      const key = request.mode === 'navigate' ? new URL('./', self.registration.scope).href
                                              : request;
      await cache.put(key, response.clone());
    }
    return response;
  } catch (e) {
    const hit = request.mode === 'navigate'
      ? (await cache.match(request, {ignoreSearch: true})) || (await cache.match('./'))
      : await cache.match(request);
    if (hit) return hit;
    throw e;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;  // the collector, for one
  if (url.searchParams.get('v') === BUILD) {
    event.respondWith(cacheFirst(request));
  } else {
    event.respondWith(networkFirst(request));
  }
});
