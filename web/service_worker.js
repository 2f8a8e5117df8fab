// The web edition offline: keeps the files of one build in a cache of that build, so
// that a later visit plays without the network. Files with a hash in their name never
// change and come from the cache first; the page, the manifest and anything else come
// from the network first, the cache only when the network fails, so the next load
// after a new build runs it. The site's build writes BUILD and FILES in.
const BUILD = '';
const FILES = [];
const CACHE = `lockertrade-${BUILD}`;
const FIXED = ['./', 'manifest.webmanifest'];
const HASHED = /\.[0-9a-f]{10}\.[A-Za-z0-9]+$/;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll([...FIXED, ...FILES]))  // fails whole when one file does
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('lockertrade-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// Only whole, successful answers are kept: never a failure, never a part.
async function keep(request, response) {
  if (response.ok && response.status === 200 && response.type === 'basic') {
    const cache = await caches.open(CACHE);
    await cache.put(request, response.clone());
  }
  return response;
}

async function cacheFirst(request) {
  const cached = await caches.match(request);
  return cached ?? keep(request, await fetch(request));
}

async function networkFirst(request) {
  try {
    return await keep(request, await fetch(request, { cache: 'no-cache' }));
  } catch (failure) {
    const cached = await caches.match(request, { ignoreSearch: request.mode === 'navigate' }) ??
      (request.mode === 'navigate' ? await caches.match('./') : undefined);
    if (cached) return cached;
    throw failure;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(HASHED.test(url.pathname) ? cacheFirst(event.request) : networkFirst(event.request));
});
