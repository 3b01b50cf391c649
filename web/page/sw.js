// The service worker of the installed page: it keeps the page, its manifest and its icons in a
// cache of their own, filled when it installs, and serves every request for them from there, so
// that the page starts without a network once it has been visited. The build writes the version
// and the files below (web/build/site.py); a new build is a new worker, which the browser fetches
// at the next visit that has a network. It fills its own cache, takes over, and removes the old
// one. The page that is open meanwhile keeps running as it is: it is one file, loaded whole, and
// asks for nothing more, so no lesson changes halfway.
'use strict';

const Version = '@VERSION@';
const Files = @FILES@;
const CacheName = 'velkara-' + Version;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CacheName);
    // Fetched anew, not from the browser's HTTP cache, which may still hold the last build's.
    await cache.addAll(Files.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== CacheName && name.startsWith('velkara-')) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page's own files from the cache, anything else from the network as usual. A visit to the
// folder, under whatever address within it, is one to its page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  event.respondWith((async () => {
    const cache = await caches.open(CacheName);
    const cached = request.mode === 'navigate' ? await cache.match(Files[0])
      : await cache.match(request, { ignoreSearch: true });
    return cached || fetch(request);
  })());
});
