'use strict';
// The page's service worker: it keeps the page and the program, so that after one visit the show plays
// without a network. The page's own files are fetched into the cache when it installs; the program and its
// data the page puts there itself once it has loaded them (so they come over the network once). Each build
// has a cache of its own, named by tonvex-files.js's version; a new build's worker drops the old ones.
importScripts('tonvex-files.js');
const CACHE = 'tonvex-' + self.TONVEX_FILES.version;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(['./', ...self.TONVEX_FILES.page])).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('tonvex-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// What is kept is served from the cache (the address's options do not make another page); the rest, and
// anything not kept yet, from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, {ignoreSearch: true}))
    .then((kept) => kept || fetch(request)));
});
