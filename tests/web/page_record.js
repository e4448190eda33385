// The browser tests' record of each run, put into the page by the tests (the shipped page
// keeps none): it watches the page's runs through loftan.watcher and keeps what the tests
// read as loftan.record.
(function() {
  // Kept delays and presents: a long flight and then some.
  const kDelayRecord = 4096;
  const kPresentRecord = 8192;

  // Keep the picture of every first ask for a key with none waiting.
  let keepPictures = true;

  function Grab() {
    const canvas = document.getElementById('screen');
    return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  }

  function Bounded(list, limit, item) {
    if (list.length === limit) list.shift();
    list.push(item);
  }

  loftan.record = null;
  Object.defineProperty(loftan, 'keepPictures', {
    set(on) { keepPictures = on; }, configurable: true,
  });
  loftan.watcher = {
    starting() {
      loftan.record = {
        console: [],
        tones: [],     // {t, divisor}: every tone start, pitch change and stop
        asks: [],      // {t, keys}: the program asks for a key with none waiting
        delays: [],    // {ms, start, end}
        presents: [],  // [t, x, y, width, height]: each rectangle that reached the canvas
        pictures: keepPictures ? {} : null,
        status: null,
        keyAt: performance.now(),  // the key or tap that started this run
        firstPicture: null,        // when the first picture reached the canvas
        opened: null,              // when graphics opened
        gifSaved: null,            // {start, end, percent} of the last animation saved
        said: [],                  // what the live region said, in order
      };
    },
    console(line) {
      if (loftan.record) loftan.record.console.push(line);
    },
    opened() {
      loftan.record.opened = performance.now();
    },
    presented(x, y, width, height) {
      const record = loftan.record;
      const now = performance.now();
      if (record.firstPicture === null) record.firstPicture = now;
      Bounded(record.presents, kPresentRecord, [now, x, y, width, height]);
    },
    tone(divisor) {
      const tones = loftan.record.tones;
      tones.push({t: performance.now(), divisor: divisor});
      // A test's hold-up of the page's thread (loftan.holdAtFirstTone ms) while the run's first
      // tone sounds, once the page has handed it on: what a busy machine does at a run's start.
      const ms = loftan.holdAtFirstTone;
      if (ms && tones.length === 1) {
        setTimeout(() => {
          for (const end = performance.now() + ms; performance.now() < end;) {}
        }, 0);
      }
    },
    asking(keys) {
      const record = loftan.record;
      record.asks.push({t: performance.now(), keys: keys});
      if (record.pictures && !(keys in record.pictures)) record.pictures[keys] = Grab();
    },
    delayed(ms, start, end) {
      Bounded(loftan.record.delays, kDelayRecord, {ms: ms, start: start, end: end});
    },
    finished(status) {
      loftan.record.status = status;
    },
    said(text) {
      if (loftan.record) loftan.record.said.push(text);
    },
    gifSaved(start, end, percent) {
      loftan.record.gifSaved = {start: start, end: end, percent: percent};
    },
  };
})();
