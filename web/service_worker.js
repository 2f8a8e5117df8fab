// The web edition offline: keeps the files of one build in a cache of that build, so
// that a later visit plays without the network, and drops the caches of older builds.
// Files with a hash in their name never change and come from the cache first, kept only
// when their content has that hash; the page, the manifest and anything else come from
// the network first, the cache only when the network fails, so the next load after a
// new build runs it. The site's build writes BUILD and FILES in.
const BUILD = '';
const FILES = [];
const CACHE = `lockertrade-${BUILD}`;
const FIXED = ['./', 'manifest.webmanifest'];
const HASHED = /\.([0-9a-f]{10})\.[A-Za-z0-9]+$/;

// Whether a response is whole and successful, and has the content its name promises.
async function sound(url, response) {
  if (!response.ok || response.status !== 200 || response.type !== 'basic') return false;
  const named = HASHED.exec(new URL(url).pathname);
  if (!named) return true;
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  const hex = [...digest.slice(0, 5)].map((b) => b.toString(16).padStart(2, '0')).join('');
  return hex === named[1];
}

async function keep(request, response) {
  if (await sound(request.url, response)) {
    const cache = await caches.open(CACHE);
    await cache.put(request, response.clone());
  }
  return response;
}

// Every file of the build, or none: a file that fails fails the install.
async function keepBuild() {
  const cache = await caches.open(CACHE);
  await Promise.all([...FIXED, ...FILES].map(async (file) => {
    const url = new URL(file, self.location).href;  // a hashed file may come from the HTTP cache
    const request = new Request(url, { cache: HASHED.test(file) ? 'default' : 'no-cache' });
    const response = await fetch(request);
    if (!(await sound(request.url, response))) throw new Error(`${file}: not kept`);
    await cache.put(request, response);
  }));
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepBuild().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('lockertrade-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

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
