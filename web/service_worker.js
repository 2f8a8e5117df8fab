// The web edition offline: keeps the files of one build in a cache of that build, so
// that a later visit plays without the network, and drops the caches of older builds.
// Files with a hash in their name never change and come from the cache first, kept only
// when their content has that hash and served only while it still has it (a damaged
// copy is dropped and fetched again, past the browser's HTTP cache if need be); the
// page, the manifest and anything else come from the network first, the cache only when
// the network fails, so the next load after a new build runs it. A request whose cache
// mode asks for the network (a reload: the page's Try again) gets it. The site's build
// writes BUILD and FILES in.
const BUILD = '';
const FILES = [];
const CACHE = `lockertrade-${BUILD}`;
const FIXED = ['./', 'manifest.webmanifest'];
const HASHED = /\.([0-9a-f]{10})\.[A-Za-z0-9]+$/;
const TO_NETWORK = new Set(['reload', 'no-cache', 'no-store']);  // cache modes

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

// A hashed file's place in the cache: its name, whatever the query (the page's retry
// of a module adds one).
function cacheKey(request) {
  const url = new URL(request.url);
  url.search = '';
  return url.href;
}

// A hashed file from the network and whether it is sound; one whose content is not
// the one its name promises (a damaged copy in the browser's HTTP cache, or a
// transfer cut short) is asked for once more past that cache.
async function fetchHashed(request) {
  let response = await fetch(request);
  let ok = await sound(request.url, response);
  if (!ok && response.ok && request.cache !== 'reload' && request.cache !== 'no-store') {
    response = await fetch(request, { cache: 'reload' });
    ok = await sound(request.url, response);
  }
  return { response, ok };
}

// Every file of the build, or none: a file that fails fails the install.
async function keepBuild() {
  const cache = await caches.open(CACHE);
  await Promise.all([...FIXED, ...FILES].map(async (file) => {
    const url = new URL(file, self.location).href;  // a hashed file may come from the HTTP cache
    const hashed = HASHED.test(file);
    const request = new Request(url, { cache: hashed ? 'default' : 'no-cache' });
    let response;
    let ok;
    if (hashed) {
      ({ response, ok } = await fetchHashed(request));
    } else {
      response = await fetch(request);
      ok = await sound(url, response);
    }
    if (!ok) throw new Error(`${file}: not kept`);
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

// The cached copy of a hashed file while it has the content its name promises; a
// damaged one is dropped from every cache of the game.
async function soundCopy(request) {
  const key = cacheKey(request);
  const cached = await caches.match(key);
  if (!cached || (await sound(key, cached))) return cached;
  const names = (await caches.keys()).filter((k) => k.startsWith('lockertrade-'));
  await Promise.all(names.map(async (name) => (await caches.open(name)).delete(key)));
  return undefined;
}

async function fromNetwork(request) {
  const { response, ok } = await fetchHashed(request);
  if (ok && request.cache !== 'no-store') await (await caches.open(CACHE)).put(cacheKey(request), response.clone());
  return response;
}

async function cacheFirst(request) {
  if (!TO_NETWORK.has(request.cache)) return (await soundCopy(request)) ?? fromNetwork(request);
  try {
    return await fromNetwork(request);
  } catch (failure) {  // offline: a sound copy still plays
    const cached = await soundCopy(request);
    if (cached) return cached;
    throw failure;
  }
}

async function networkFirst(request) {
  const mode = request.cache === 'default' ? 'no-cache' : request.cache;  // a new build at the next load
  try {
    const response = await fetch(request, { cache: mode });
    return mode === 'no-store' ? response : await keep(request, response);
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
