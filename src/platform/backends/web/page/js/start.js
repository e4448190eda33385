// The Loftan page: loads the program's module at once and starts the program on the first key,
// tap or click (with the audio, which browsers allow only after a user gesture), routes key-downs
// and on-screen keys to it, shows its console lines, the English of its texts and how it ended,
// saves its picture and animation, runs it again as a fresh instance, and keeps loftan.ini in
// the browser's storage. The build joins one file per role in one closure, this one first;
// Begin() runs once all are in.
//
// This file: starting a run and loading the module for it.

const kVersion = '@VERSION@';
// True in the single file, which carries its module inside and has no site around it.
const kOneFile = false;
const kEndings = {
  1: 'Escape',
  77: 'configuration error',
  100: 'loftan.ini is too short',
  255: 'Ctrl-Break',
};

const message = document.getElementById('message');
const messageText = document.getElementById('message-text');
const consoleBox = document.getElementById('console-box');
const consoleLast = document.getElementById('console-last');
const consoleArea = document.getElementById('console');

let state = 'ready';  // ready, loading, running, ended
// This run: {api, early (keys typed before it started), silent}.
let run = null;
// Whoever watches the runs (the browser tests, through window.loftan.watcher): told each
// event of a run by name, so what they keep costs the shipped page nothing.
let watcher = null;

function Tell(event, ...values) {
  if (watcher && watcher[event]) watcher[event](...values);
}

function ShowMessage(text) {
  messageText.textContent = text;
  message.hidden = text === '';
}

function ConsoleLine(line) {
  consoleArea.textContent += line + '\n';
  consoleArea.scrollTop = consoleArea.scrollHeight;
  consoleLast.textContent = 'Console: ' + line;
  Tell('console', line);
}

// ---- the module: fetched and compiled while the start screen shows

const wasm = {module: null, promise: null, loaded: 0, total: 0, failed: false, readyAt: null};

function Preload() {
  if (kOneFile || typeof WebAssembly !== 'object' || !window.fetch) return;
  wasm.promise = fetch('loftan.wasm', {credentials: 'same-origin'}).then((response) => {
    if (!response.ok) throw new Error('loftan.wasm: HTTP ' + response.status);
    wasm.total = Number(response.headers.get('Content-Length')) || 0;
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
  ShowMessage(wasm.total > 0 ? 'Loading… ' + kB(wasm.loaded) + ' of ' + kB(wasm.total) + ' kB'
                             : 'Loading…');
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
  consoleLast.textContent = 'Console';
  Tell('starting');
  run = {api: null, early: EarlyKeys(firstKey), silent: silent};
  createLoftan(ModuleOptions(PageCalls(run, NewScreen()))).catch(NotLoaded);
}

// The keys typed ahead: the address's on the first run, else the key that started it.
function EarlyKeys(firstKey) {
  if (addressKeys.length) {
    const keys = addressKeys;
    addressKeys = [];
    return keys;
  }
  return firstKey ? [firstKey] : [];
}

// What the module calls on the page (library.js): the run's events.
function PageCalls(thisRun, screen) {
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
      for (const key of thisRun.early) api.key(...key);
      thisRun.early = [];
    },
    opened: () => Tell('opened'),
    presented: (x, y, width, height) => Tell('presented', x, y, width, height),
    text: (bytes) => ScreenText(screen, bytes),
    finished: Ended,
    tone(divisor) {
      Tell('tone', divisor);
      WakeAudio();
    },
    asking: (keys) => Tell('asking', keys),
    delayed: (ms, start, end) => Tell('delayed', ms, start, end),
  };
}

function ModuleOptions(page) {
  const options = {
    loftanPage: page,
    print: ConsoleLine,
    printErr: ConsoleLine,
    onAbort: () => {
      state = 'ended';
      ShowMessage('Loftan stopped on an internal error.\nPress Enter to run it again.');
    },
  };
  if (wasm.promise && !wasm.failed) {
    // The module compiled while the start screen showed: only an instance is made here.
    options.instantiateWasm = (imports, receive) => {
      wasm.promise.then((module) => WebAssembly.instantiate(module, imports).then(
                            (instance) => receive(instance, module)))
          .catch(NotLoaded);
      return {};
    };
  }
  return options;
}

function NotLoaded() {
  state = 'ended';
  ShowMessage('Loftan could not be loaded.\nPress Enter to try again.');
}

function Ended(status) {
  Tell('finished', status);
  state = 'ended';
  const ending = kEndings[status] ? ' (' + kEndings[status] + ')' : '';
  ShowMessage('Loftan ended with status ' + status + ending + '.\n' +
              (touchFirst || !keypad.hidden ? 'Tap or press Enter to run it again.'
                                            : 'Press Enter to run it again.'));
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
  start: Start,
  version: kVersion,
  lastSaved: null,
};

function Begin() {
  ShowFile();
  consoleBox.open = !window.matchMedia('(orientation: portrait)').matches;
  if (touchFirst) ShowKeypad(true);
  ShowMessage(addressKeys.length
                  ? 'Press a key or tap to start:\nthis address types a shot.'
                  : (touchFirst ? 'Tap to start.' : 'Press a key or click to start.\n' +
                                                    'A digit is also the first key typed.'));
  if (!kOneFile && 'serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
  Preload();
  canvas.focus();
}
