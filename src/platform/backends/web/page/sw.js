// The Loftan page's service worker: keeps every file of the site in a cache named for the build
// (version and content), serves from it first so the page runs offline, and on activation
// deletes the caches of earlier builds. The build fills in the name and the files.
'use strict';
const kCache = '@CACHE@';
const kFiles = ['@FILES@'];

self.addEventListener('install', (event) => {
  // A new build takes over as soon as its files are all in: the next visit runs it.
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => name !== kCache &&
                                                                     name.startsWith('loftan-'))
                                                       .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  // The address's ?keys= is for the page's script, not another file.
  event.respondWith(caches.open(kCache)
                        .then((cache) => cache.match(event.request, {ignoreSearch: true}))
                        .then((hit) => hit || fetch(event.request)));
});
