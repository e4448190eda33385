// The Loftan page: loads the program's module at once and starts the program on the first key,
// tap or click (with the audio, which browsers allow only after a user gesture), routes key-downs
// and on-screen keys to it, shows its console lines, the English of its texts and how it ended,
// saves its picture and animation, runs it again as a fresh instance, and keeps loftan.ini in
// the browser's storage. The build joins one file per role in one closure (the order is in the
// web CMakeLists.txt); Begin() runs once all are in.
//
// This file: starting a run and loading the module for it.

const kVersion = '@VERSION@';
// True in the single file, which carries its module inside and has no site around it.
const kOneFile = false;
// The program's exit statuses (their low 8 bits).
const kStatusEscape = 1;  // also graphics that could not open
const kStatusConfig = 77;
const kStatusShort = 100;
const kStatusBreak = 255;

const message = document.getElementById('message');
const messageText = document.getElementById('message-text');
const againButton = document.getElementById('again');
const againKey = document.getElementById('again-key');
const lastPicture = document.getElementById('last-picture');
const consoleBox = document.getElementById('console-box');
const consoleLast = document.getElementById('console-last');
const consoleArea = document.getElementById('console');

let state = 'ready';  // ready, loading, running, ended
// This run: {api, early (keys typed before it started), bytes (the address's, typed ahead),
// silent, screen, opened}.
let run = null;
// Whoever watches the runs (the browser tests, through window.loftan.watcher): told each
// event of a run by name, so what they keep costs the shipped page nothing.
let watcher = null;

function Tell(event, ...values) {
  if (watcher && watcher[event]) watcher[event](...values);
}

// The message over the picture; again names the button that runs the program again.
function ShowMessage(text, again) {
  // The element named the loading text's key for the page before its script ran; from now on
  // its text is whatever this was given, not made again from that key when the language changes.
  delete messageText.dataset.t;
  messageText.textContent = text;
  message.hidden = text === '';
  againButton.hidden = !again;
  againKey.hidden = !again;
  if (again) againButton.textContent = again;
}

function ConsoleLine(line) {
  consoleArea.textContent += line + '\n';
  consoleArea.scrollTop = consoleArea.scrollHeight;
  consoleLast.textContent = T('consoleLast', {line: line});
  Tell('console', line);
}

// ---- the module: fetched and compiled while the start screen shows

const wasm = {module: null, promise: null, loaded: 0, total: 0, failed: false, readyAt: null};

function Preload() {
  if (kOneFile || typeof WebAssembly !== 'object' || !window.fetch) return;
  wasm.promise = fetch('loftan.wasm', {credentials: 'same-origin'}).then((response) => {
    if (!response.ok) throw new Error('loftan.wasm: HTTP ' + response.status);
    // A compressed module's Content-Length counts the bytes sent, not the decoded ones read
    // below: the classroom server names those; from another server the total is unknown.
    const encoded = response.headers.get('Content-Encoding');
    wasm.total = Number(response.headers.get(encoded ? 'X-Decoded-Content-Length'
                                                     : 'Content-Length')) || 0;
    return WebAssembly.compileStreaming(
        new Response(Counted(response.body.getReader()),
                     {headers: {'Content-Type': 'application/wasm'}}));
  }).then((module) => {
    wasm.module = module;
    wasm.readyAt = performance.now();
    return module;
  });
  wasm.promise.catch(() => {
    wasm.failed = true;
  });
}

// The module's bytes counted as they arrive (and compiled as they arrive).
function Counted(reader) {
  return new ReadableStream({
    pull(controller) {
      return reader.read().then(({done, value}) => {
        if (done) {
          controller.close();
          return;
        }
        wasm.loaded += value.length;
        if (state === 'loading') ShowLoading();
        controller.enqueue(value);
      });
    },
  });
}

function ShowLoading() {
  const kB = (n) => Math.round(n / 1024);
  ShowMessage(wasm.total > 0 ? T('loadingKb', {loaded: kB(wasm.loaded), total: kB(wasm.total)})
                             : T('loading'));
}

// ---- a run: one fresh instance of the module runs the program once

function Start(firstKey) {
  if (state !== 'ready' && state !== 'ended') return;
  // With sound off no tone comes: the audio output stays suspended instead of running, and
  // costing the page, after every key.
  const silent = SoundOff();
  StartAudio(silent);
  state = 'loading';
  if (wasm.module || kOneFile) {
    ShowMessage('');
  } else {
    ShowLoading();
  }
  consoleArea.textContent = '';
  consoleLast.textContent = T('consoleName');
  lastPicture.hidden = true;
  ShowSaveStatus('');
  Tell('starting');
  // The address's keys are typed ahead on the first run only; else the key that started it.
  const bytes = addressKeys;
  addressKeys = [];
  Launch({api: null, early: bytes.length || !firstKey ? [] : [firstKey], bytes: bytes,
          silent: silent, screen: NewScreen(), opened: false, asked: false, retried: false,
          failed: false});
}

// A fresh instance of the module for the run. It is made first, then the program starts once
// the audio output runs: making it can hold up the page for a long moment (WebKit: most of a
// second), which an output that is just starting takes as a gap in the first tone.
function Launch(thisRun) {
  run = thisRun;
  createLoftan(ModuleOptions(thisRun, PageCalls(thisRun)))
      .then((module) => AudioReady(thisRun.silent).then(() => module.callMain([])))
      .catch((error) => StartFailed(thisRun, error));
}

// The module failed before the program first asked for a key (some engines' compilers fault
// now and then as a module starts): once on its own, then by the pupil's "Try again", a fresh
// instance starts the run again with the keys it had; the page says what failed.
function StartFailed(thisRun, error) {
  if (thisRun.failed || run !== thisRun) return;
  thisRun.failed = true;
  const what = String((error && error.message) || error || '');
  if (!thisRun.retried) {
    ConsoleLine(T('startRetried', {error: what}));
    Hush();
    Launch(Object.assign({}, thisRun, {api: null, screen: NewScreen(), opened: false,
                                        retried: true, failed: false}));
    return;
  }
  state = 'ended';
  ShowEnd(() => T('notLoaded') + (what ? '\n' + what : ''), 'tryAgain');
}

// What the module calls on the page (library.js): the run's events.
function PageCalls(thisRun) {
  const screen = thisRun.screen;
  return {
    canvas: canvas,
    audio: audio,
    configBytes: ConfigBytes(),
    started(api) {
      thisRun.api = api;
      state = 'running';
      ShowMessage('');
      canvas.focus();
      // Keys typed while the module loaded, typed ahead as the program would have seen them.
      for (const b of thisRun.bytes) api.type(b);
      for (const key of thisRun.early) api.key(...key);
      thisRun.early = [];
    },
    opened() {
      thisRun.opened = true;
      Tell('opened');
    },
    presented: (x, y, width, height) => Tell('presented', x, y, width, height),
    text: (bytes) => ScreenText(screen, bytes),
    keyRead: (code) => EntryKey(screen.entry, code),
    shot: ShotOver,
    closing: KeepLastPicture,
    animationCap: animationCap,
    animationFrom: AnimationFrom,
    // diagnosis: what is wrong with loftan.ini when that ended the program, else empty;
    // diagnoses: the same in every language the module has, by catalogue code.
    finished: (status, diagnosis, diagnoses) => Ended(thisRun, status, diagnosis, diagnoses),
    tone(divisor) {
      Tell('tone', divisor);
      SoundTone(divisor);
      WakeAudio();
    },
    asking(keys) {
      thisRun.asked = true;
      Tell('asking', keys);
    },
    delayed: (ms, start, end) => Tell('delayed', ms, start, end),
  };
}

function ModuleOptions(thisRun, page) {
  const options = {
    noInitialRun: true,
    loftanPage: page,
    print: ConsoleLine,
    printErr: ConsoleLine,
    onAbort: (what) => {
      Hush();
      if (!thisRun.asked) {
        StartFailed(thisRun, what);
        return;
      }
      state = 'ended';
      ShowEnd(() => T('endInternal'), 'runAgain');
    },
  };
  if (wasm.promise && !wasm.failed) {
    // The module compiled while the start screen showed: only an instance is made here.
    options.instantiateWasm = (imports, receive) => {
      wasm.promise.then((module) => WebAssembly.instantiate(module, imports).then(
                            (instance) => receive(instance, module)))
          .catch((error) => StartFailed(thisRun, error));
      return {};
    };
  }
  return options;
}

// Graphics close (Escape): the canvas goes black as the screen does, and the page keeps the
// last picture beside it to show behind the end.
function KeepLastPicture() {
  lastPicture.getContext('2d').drawImage(canvas, 0, 0);
}

// The end's message and its button's text key, made again in the page's language when the menu
// changes after the end.
let endMessage = null;
let endAgain = 'runAgain';

function ShowEnd(make, again) {
  endMessage = make;
  endAgain = again;
  ShowMessage(endMessage(), T(endAgain));
}

function Ended(thisRun, status, diagnosis, diagnoses) {
  Tell('finished', status);
  Hush();
  state = 'ended';
  EndScreen(thisRun.screen);
  lastPicture.hidden = status !== kStatusEscape || !thisRun.opened;
  // The diagnosis in the page's language (the module has every catalogue's).
  // The message is a status region: it is read out as it appears.
  ShowEnd(() => Ending(thisRun, status, (diagnoses || {})[language] || diagnosis || ''),
          'runAgain');
  againButton.focus();
}

// How the run ended, in plain words, with what to fix where there is something to fix.
function Ending(thisRun, status, diagnosis) {
  switch (status) {
    case kStatusEscape: return T(thisRun.opened ? 'endEscape' : 'endNoGraphics');
    case kStatusBreak: return T('endBreak');
    case kStatusShort: return T('endShort');
    case kStatusConfig:
      if (!file.present) return T('endNoFile');
      return T('endConfig', {cause: diagnosis || T('endConfigFix')});
    default: return T('endStatus', {status: status});
  }
}

// For a look from the browser's console, and for tests.
window.loftan = {
  get state() { return state; },
  get audio() { return audio; },
  get wasm() {
    return {loaded: wasm.loaded, total: wasm.total, ready: wasm.module !== null,
            readyAt: wasm.readyAt};
  },
  set watcher(value) { watcher = value; },
  // The animation's bound in bytes, from the next start on (tests set a small one).
  set animationCap(bytes) { animationCap = bytes; },
  start: Start,
  // A catalogue of the page's texts added (tests add generated ones), then shown.
  addCatalogue(code, catalogue) {
    kCatalogues[code] = catalogue;
    ChangeLanguage(code);
  },
  get language() { return language; },
  manuals: kManuals,
  version: kVersion,
  lastSaved: null,
  // Save animation's slow motion on any of the recorder's files (tests hold it to the rule).
  slowedGif: (bytes, percent) => SlowedGif(bytes, percent),
  worksheet: null,  // the address of the last worksheet opened
};

againButton.addEventListener('click', () => Start(null));

// The site's files come from its service worker's cache first, so the page runs offline. A new
// version takes over once all its files are in: a page that has not started a run reloads into
// it at once, so the pupil's one reload shows it; one with a run keeps going (the next visit
// has it).
function KeepOffline() {
  const updating = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (!updating) return;
    // Once the module's fetch is over (a reload would cut it, which some engines log as an
    // error), if no run has started by then.
    Promise.resolve(wasm.promise).catch(() => {}).finally(() => {
      if (state === 'ready') location.reload();
    });
  });
  // The worker's script checked with the server itself each time, whatever its HTTP caching.
  navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).catch(() => {});
}

// The texts shown now in another language; those of a run change at its next event.
function ChangeLanguage(code) {
  ShowLanguage(code);
  document.getElementById('turn').textContent = T('turn');
  if (state === 'ready') ShowStartMessage();
  if (state === 'ended' && endMessage) ShowMessage(endMessage(), T(endAgain));
  if (!againButton.hidden) againButton.textContent = T(endAgain);
  if (consoleArea.textContent === '') consoleLast.textContent = T('consoleName');
  if (run === null) document.getElementById('entry-prompt').textContent = T('entryNone');
  kMeanings.clear();
}

function ShowStartMessage() {
  ShowMessage(addressKeys.length ? T('startLink')
                                 : T(touchFirst ? 'startTouch' : 'startKeys'));
}

function Begin() {
  LanguageMenu();
  ChangeLanguage(language);
  ShowFile();
  consoleBox.open = !window.matchMedia('(orientation: portrait)').matches;
  if (touchFirst) ShowKeypad(true);
  ShowStartMessage();
  if (!kOneFile && 'serviceWorker' in navigator && location.protocol !== 'file:') {
    KeepOffline();
  }
  Preload();
  canvas.focus();
}
