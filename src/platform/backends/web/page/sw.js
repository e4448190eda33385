// The Loftan page's service worker: keeps every file of the site in a cache named for the site's
// folder and the build (version and content), serves from it first so the page runs offline, and
// on activation deletes its own folder's caches of earlier builds, never another folder's: two
// versions in two folders of one site both keep working. The build fills in its name and the
// files with their SHA-256.
'use strict';
const kBuild = '@CACHE@';
const kFiles = [@FILES@];
// The folder (the registration's scope, a whole address) names this site's caches.
const kPrefix = 'loftan ' + self.registration.scope + ' ';
const kCache = kPrefix + kBuild;

function Hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// One file as this build made it, from the server itself: past the browser's HTTP cache, which
// a server without Cache-Control lets keep an earlier version's file, and checked against the
// build's hash, so a cut or mixed copy is never kept.
async function Fetched([url, hash]) {
  const response = await fetch(new Request(url, {cache: 'reload', credentials: 'same-origin'}));
  if (!response.ok) throw new Error(url + ': HTTP ' + response.status);
  const digest = Hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  if (digest !== hash) throw new Error(url + ': not the file of ' + kBuild);
  return [url, response];
}

self.addEventListener('install', (event) => {
  // Every file whole, or this build is not installed (the last one goes on serving); a new build
  // takes over as soon as its files are all in.
  event.waitUntil((async () => {
    const files = await Promise.all(kFiles.map(Fetched));
    try {
      const cache = await caches.open(kCache);
      await Promise.all(files.map(([url, response]) => cache.put(url, response)));
    } catch (e) {
      await caches.delete(kCache);
      throw e;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => name !== kCache &&
                                                                     name.startsWith(kPrefix))
                                                       .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// A file from this build's cache, read whole here before it is handed on: a newer build that
// takes over deletes this cache, and an engine may then cut a body still streaming out of it
// (Firefox does, failing the module's load); such a file, or one not cached, comes from the
// network. The address's ?keys= is for the page's script, not another file.
async function Served(request) {
  try {
    // caches.match with the cache's name never makes a deleted cache again, as caches.open would.
    const hit = await caches.match(request, {cacheName: kCache, ignoreSearch: true});
    if (hit) {
      return new Response(await hit.blob(),
                          {status: hit.status, statusText: hit.statusText, headers: hit.headers});
    }
  } catch (e) {
    // The cache went away while it was read: the network has the file.
  }
  return fetch(request);
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(Served(event.request));
});
