// The Loftan page: loads the program's module at once and starts the program on the first key,
// tap or click (with the audio, which browsers allow only after a user gesture), routes key-downs
// and on-screen keys to it, shows its console lines, the English of its texts and how it ended,
// saves its picture and animation, runs it again as a fresh instance, and keeps loftan.ini in
// the browser's storage.
'use strict';
(function() {
  // The sample loftan.ini from the source tree, put in by the build.
  const kSampleIni = "@SAMPLE_INI@";
  const kStorageKey = 'loftan.ini';
  // The program reads a few bytes of loftan.ini: more is never needed, and a bound keeps the
  // editor quick and the store within its quota.
  const kMaxIniBytes = 4096;
  // The glossary (docs/glossary.tsv): id, where it shows, the text as shown, English.
  const kGlossary = [
/*@GLOSSARY@*/
  ];
  const kVersion = '@VERSION@';
  // True in the single file, which carries its module inside and has no site around it.
  const kOneFile = false;
  // ?keys= in the address: at most this many keys are typed ahead.
  const kMaxAddressKeys = 4096;
  // The textbook's g, in m/s².
  const kGravity = 9.81;
  // What the module's key function returns (web::KeyOutcome).
  const kKeyIgnored = 0;
  const kKeyToggleFullScreen = 2;
  // The audio output is suspended after this long without a tone (a running output costs the
  // page as much as the program does): longer than the longest flight, so a landing tone never
  // waits for it. Tones and key-downs resume it.
  const kAudioIdleMs = 8000;
  // Kept delays for the pacing record: a long flight and then some.
  const kDelayRecord = 4096;
  const kPresentRecord = 8192;
  const kEndings = {
    1: 'Escape',
    77: 'configuration error',
    100: 'loftan.ini is too short',
    255: 'Ctrl-Break',
  };

  const picture = document.getElementById('picture');
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const messageText = document.getElementById('message-text');
  const consoleBox = document.getElementById('console-box');
  const consoleLast = document.getElementById('console-last');
  const consoleArea = document.getElementById('console');
  const editor = document.getElementById('ini');
  const present = document.getElementById('ini-present');
  const iniStatus = document.getElementById('ini-status');
  const keypad = document.getElementById('keypad');
  const keysToggle = document.getElementById('keys-toggle');
  const englishText = document.getElementById('english-text');
  const textbook = document.getElementById('textbook');

  let state = 'ready';  // ready, loading, running, ended
  let audio = null;     // {context, output}: output is an analyser in front of the speakers
  let run = null;
  let altRightDown = false;
  // Keep the picture of every first ask for a key with none waiting (for tests).
  let keepPictures = false;
  let keyTyped = false;  // a key-down has come from a keyboard
  const touchFirst = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;

  // ---- loftan.ini: bytes in storage, shown byte by byte in the editor

  function Note(text) {
    iniStatus.textContent = text;
    iniStatus.hidden = text === '';
  }

  function Load() {
    let stored = null;
    try {
      stored = JSON.parse(localStorage.getItem(kStorageKey));
    } catch (e) {
      stored = null;  // no storage, or not ours: the sample
    }
    if (stored && typeof stored.bytes === 'string') {
      // Only bytes are ever stored: anything else is a damaged store, neither shown nor used.
      if (/[^\x00-\xFF]/.test(stored.bytes)) {
        Note('The stored loftan.ini is damaged (it holds characters that are not bytes) and is ' +
             'not used: the sample is shown and given to the program; "Back to the sample" or ' +
             'any change stores it.');
        return {present: true, bytes: kSampleIni};
      }
      return {present: stored.present !== false, bytes: stored.bytes.slice(0, kMaxIniBytes)};
    }
    return {present: true, bytes: kSampleIni};
  }

  // Stores the file; says so when the browser refuses (private mode, quota).
  function Save(file, note) {
    try {
      localStorage.setItem(kStorageKey, JSON.stringify(file));
      Note(note || '');
    } catch (e) {
      Note('not saved: ' + ((e && e.message) || e) + ' (the file lasts until the page closes)');
    }
  }

  let file = Load();

  // Bytes as the editor shows them, in loftan-headless's escapes so every byte is visible and
  // any font shows it: \r for CR, \n for LF (a line break follows it), \t, \\ and \xNN for
  // other bytes outside printable ASCII.
  function View(bytes) {
    let text = '';
    for (const ch of bytes) {
      const b = ch.charCodeAt(0);
      if (b === 13) {
        text += '\\r';
      } else if (b === 10) {
        text += '\\n\n';
      } else if (b === 9) {
        text += '\\t';
      } else if (ch === '\\') {
        text += '\\\\';
      } else if (b < 32 || b > 126) {
        text += '\\x' + b.toString(16).toUpperCase().padStart(2, '0');
      } else {
        text += ch;
      }
    }
    return text;
  }

  // The editor's text back to bytes: its own line breaks are only layout; a backslash that
  // starts no escape stands for itself; characters without a byte of their own are dropped.
  function Bytes(text) {
    text = text.replace(/[\r\n]/g, '');
    let bytes = '';
    for (let i = 0; i < text.length; ++i) {
      const ch = text[i];
      if (ch === '\\' && i + 1 < text.length) {
        const next = text[i + 1];
        const escaped = {r: '\r', n: '\n', t: '\t', '\\': '\\'}[next];
        if (escaped !== undefined) {
          bytes += escaped;
          ++i;
          continue;
        }
        const hex = /^x([0-9A-Fa-f]{2})/.exec(text.slice(i + 1, i + 4));
        if (hex) {
          bytes += String.fromCharCode(parseInt(hex[1], 16));
          i += 3;
          continue;
        }
      }
      if (ch.charCodeAt(0) <= 0xFF) bytes += ch;
    }
    return bytes;
  }

  const kCanonical = /^CURSOR = ([VH])\r\nSOUND = ([YN])\r\n$/;

  function ShowFile() {
    editor.value = View(file.bytes);
    ShowSettings();
  }

  function ShowSettings() {
    present.checked = file.present;
    editor.disabled = !file.present;
    const match = file.present ? kCanonical.exec(file.bytes) : null;
    for (const input of document.querySelectorAll('input[type=radio]')) {
      input.checked = match !== null && match[input.name === 'cursor' ? 1 : 2] === input.value;
    }
  }

  function Picked(name, fallback) {
    const input = document.querySelector('input[name=' + name + ']:checked');
    return input ? input.value : fallback;
  }

  for (const input of document.querySelectorAll('input[type=radio]')) {
    input.addEventListener('change', () => {
      file = {present: true,
              bytes: 'CURSOR = ' + Picked('cursor', 'H') + '\r\nSOUND = ' + Picked('sound', 'Y') +
                  '\r\n'};
      Save(file);
      ShowFile();
    });
  }
  present.addEventListener('change', () => {
    file = {present: present.checked, bytes: file.bytes};
    Save(file);
    ShowFile();
  });
  document.getElementById('ini-sample').addEventListener('click', () => {
    file = {present: true, bytes: kSampleIni};
    Save(file);
    ShowFile();
  });
  // A byte is at most four characters in the editor (\xNN), an LF five with its line break:
  // the browser cuts a huge paste to this before the page looks at it.
  editor.maxLength = kMaxIniBytes * 5;
  // The text is left as typed while it is edited (an escape is typed a character at a time),
  // and shown in its usual form once the editor is left.
  editor.addEventListener('input', () => {
    let bytes = Bytes(editor.value);
    let note = '';
    if (bytes.length > kMaxIniBytes) {
      bytes = bytes.slice(0, kMaxIniBytes);
      editor.value = View(bytes);
      note = 'Cut to ' + kMaxIniBytes + ' bytes: the program reads only the first few.';
    }
    file = {present: true, bytes: bytes};
    Save(file, note);
    ShowSettings();
  });
  editor.addEventListener('change', ShowFile);
  editor.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    const text = event.shiftKey ? '\\n\n' : '\\r\\n\n';
    if (!document.execCommand('insertText', false, text)) {
      editor.setRangeText(text, editor.selectionStart, editor.selectionEnd, 'end');
      editor.dispatchEvent(new Event('input'));
    }
  });
  window.addEventListener('storage', (event) => {
    if (event.key === kStorageKey) {
      file = Load();
      ShowFile();
    }
  });

  // ---- the picture's place: the largest 4:3 rectangle in the picture box, centred, in whole
  // screen pixels (the rule of the desktop window's fit)

  function Layout() {
    const scale = window.devicePixelRatio || 1;
    const width = Math.floor(picture.clientWidth * scale);
    const height = Math.floor(picture.clientHeight * scale);
    let shownWidth = width;
    let shownHeight = Math.floor(width * 3 / 4);
    if (width * 3 >= height * 4) {
      shownHeight = height;
      shownWidth = Math.floor(height * 4 / 3);
    }
    canvas.style.width = shownWidth / scale + 'px';
    canvas.style.height = shownHeight / scale + 'px';
    canvas.style.left = Math.floor((width - shownWidth) / 2) / scale + 'px';
    canvas.style.top = Math.floor((height - shownHeight) / 2) / scale + 'px';
  }

  new ResizeObserver(Layout).observe(picture);
  window.addEventListener('resize', Layout);

  // ---- the module: fetched and compiled while the start screen shows

  const wasm = {module: null, promise: null, loaded: 0, total: 0, failed: false, readyAt: null};

  function Preload() {
    if (kOneFile || typeof WebAssembly !== 'object' || !window.fetch) return;
    wasm.promise = fetch('loftan.wasm', {credentials: 'same-origin'}).then((response) => {
      if (!response.ok) throw new Error('loftan.wasm: HTTP ' + response.status);
      wasm.total = Number(response.headers.get('Content-Length')) || 0;
      const reader = response.body.getReader();
      // Counted as it arrives, and compiled as it arrives.
      const counted = new ReadableStream({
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
      return WebAssembly.compileStreaming(
          new Response(counted, {headers: {'Content-Type': 'application/wasm'}}));
    }).then((module) => {
      wasm.module = module;
      wasm.readyAt = performance.now();
      return module;
    });
    wasm.promise.catch(() => {
      wasm.failed = true;
    });
  }

  function ShowLoading() {
    const kB = (n) => Math.round(n / 1024);
    ShowMessage(wasm.total > 0 ? 'Loading… ' + kB(wasm.loaded) + ' of ' + kB(wasm.total) + ' kB'
                               : 'Loading…');
  }

  // ---- what the screen shows, in English, and the textbook's figures for the last shot

  function Pattern(shown) {
    const escaped = shown.trim().replace(/[.*+?^$()|[\]\\]/g, '\\$&');
    return new RegExp('^' + escaped.replace(/\{(\w+)\}/g, '(?<$1>.*?)') + '$');
  }
  // The glossary's strings are its file's UTF-8 bytes.
  function Utf8(bytes) {
    return new TextDecoder().decode(Uint8Array.from(bytes, (ch) => ch.charCodeAt(0)));
  }
  const kTexts = kGlossary.map(([id, where, shown, english]) => ({
    id: id, pattern: Pattern(Utf8(shown)), english: Utf8(english).trim(),
  }));
  const kPrompts = ['velocity_prompt', 'angle_prompt'];

  function Cp437(bytes) {
    let text = '';
    for (const b of bytes) text += b === 0xF8 ? '°' : String.fromCharCode(b < 128 ? b : 0xFFFD);
    return text.trim();
  }

  // The page changes only when the text does: a flight redraws its status line every step,
  // and a page that changes costs a layout and a paint.
  function ShowEnglish(screen) {
    const parts = [];
    if (screen.prompt) parts.push(screen.prompt);
    if (screen.status) parts.push(screen.status);
    const text = parts.length ? parts.join(' · ') : '—';
    if (englishText.textContent !== text) englishText.textContent = text;
  }

  // What each text drawn means: the same few texts come again at every step of a flight.
  const kMeanings = new Map();
  function Meaning(shown) {
    let meaning = kMeanings.get(shown);
    if (meaning !== undefined) return meaning;
    meaning = null;
    for (const known of kTexts) {
      const match = known.pattern.exec(shown);
      if (!match) continue;
      let english = known.english;
      for (const [name, value] of Object.entries(match.groups || {})) {
        english = english.replace('{' + name + '}', value);
      }
      meaning = {id: known.id, english: english, groups: match.groups || {}};
      break;
    }
    if (kMeanings.size > 1000) kMeanings.clear();
    kMeanings.set(shown, meaning);
    return meaning;
  }

  // Range, peak and time of flight without air for v m/s at a degrees, or null.
  function Textbook(v, a) {
    if (!isFinite(v) || !isFinite(a)) return null;
    const theta = a * Math.PI / 180;
    return {range: v * v * Math.sin(2 * theta) / kGravity,
            peak: v * v * Math.sin(theta) ** 2 / (2 * kGravity),
            time: 2 * v * Math.sin(theta) / kGravity};
  }

  function Figure(x, unit, digits) {
    return x.toFixed(digits) +
        ' ' + unit;
  }

  function ShowTextbook(shot) {
    // The start-up's status line has no angle: no shot yet.
    if (!shot || shot.v.trim() === '' || shot.a.trim() === '') return;
    const t = Textbook(Number(shot.v), Number(shot.a));
    if (!t) return;
    textbook.dataset.range = t.range;
    textbook.dataset.peak = t.peak;
    textbook.dataset.time = t.time;
    textbook.textContent = '';
    const label = document.createElement('span');
    label.className = 'label';
    label.textContent = 'Textbook values without air (g = 9.81 m/s²) for ' + shot.v + ' m/s at ' +
        shot.a + '°: ';
    textbook.append(label, 'range ' + Figure(t.range, 'm', 1) + ', peak height ' +
                    Figure(t.peak, 'm', 1) + ', flight time ' + Figure(t.time, 's', 2) +
                    '. The chart differs: see the manual, "For teachers".');
    textbook.hidden = false;
  }

  // ---- the program

  function ShowMessage(text) {
    messageText.textContent = text;
    message.hidden = text === '';
  }

  function ConsoleLine(line) {
    consoleArea.textContent += line + '\n';
    consoleArea.scrollTop = consoleArea.scrollHeight;
    consoleLast.textContent = 'Console: ' + line;
    if (run) run.record.console.push(line);
  }

  function StartAudio(silent) {
    // Made (or resumed) inside the key or click that starts the program: browsers start audio
    // only from a user gesture.
    try {
      if (!audio) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        const context = new Context();
        const output = context.createAnalyser();
        output.fftSize = 2048;
        output.connect(context.destination);
        audio = {context: context, output: output};
      }
      if (silent) {
        // Made now (a gesture allows it) but kept still until a tone comes: sound is off.
        clearTimeout(audioIdle);
        audio.context.suspend().catch(() => {});
      } else {
        WakeAudio();
      }
    } catch (e) {
      audio = null;  // no sound: the program runs silent
    }
  }

  let audioIdle = 0;

  // The output runs from now until kAudioIdleMs after the last tone or key.
  function WakeAudio() {
    if (!audio) return;
    if (audio.context.state === 'suspended') audio.context.resume().catch(() => {});
    clearTimeout(audioIdle);
    audioIdle = setTimeout(() => {
      audio.context.suspend().catch(() => {});
    }, kAudioIdleMs);
  }

  function Grab() {
    const context = canvas.getContext('2d');
    return context.getImageData(0, 0, canvas.width, canvas.height);
  }

  // Keys from the address (?keys=, in loftan-headless's --type notation), typed ahead once the
  // first run starts. Only printable ASCII, Enter, Escape, Tab and Backspace; nothing else of
  // the address reaches the program.
  function AddressKeys() {
    let text = null;
    try {
      text = new URLSearchParams(location.search).get('keys');
    } catch (e) {
      text = null;
    }
    if (!text) return [];
    const named = {'\r': ['Enter', 'Enter'], '\x1b': ['Escape', 'Escape'], '\t': ['Tab', 'Tab'],
                   '\x08': ['Backspace', 'Backspace']};
    const keys = [];
    for (let i = 0; i < text.length && keys.length < kMaxAddressKeys; ++i) {
      let ch = text[i];
      if (ch === '\\' && i + 1 < text.length) {
        const next = text[i + 1];
        const simple = {r: '\r', n: '\n', t: '\t', e: '\x1b', '\\': '\\'}[next];
        const hex = /^x([0-9A-Fa-f]{2})/.exec(text.slice(i + 1, i + 4));
        if (simple !== undefined) {
          ch = simple;
          i += 1;
        } else if (hex) {
          ch = String.fromCharCode(parseInt(hex[1], 16));
          i += 3;
        }
      }
      if (named[ch]) {
        keys.push([...named[ch], false, false, false, false]);
      } else if (ch >= ' ' && ch <= '~') {
        keys.push(CharacterKey(ch));
      }
    }
    return keys;
  }

  // A character as a key-down: letters and digits with the code of their key.
  function CharacterKey(ch) {
    let code = '';
    if (/[0-9]/.test(ch)) code = 'Digit' + ch;
    if (/[A-Za-z]/.test(ch)) code = 'Key' + ch.toUpperCase();
    return [ch, code, /[A-Z]/.test(ch), false, false, false];
  }

  let addressKeys = AddressKeys();

  function Start(firstKey) {
    if (state !== 'ready' && state !== 'ended') return;
    // With sound off (in the usual form of the file) no tone comes: the audio output stays
    // suspended instead of running, and costing the page, after every key.
    const usual = file.present ? kCanonical.exec(file.bytes) : null;
    const silent = usual !== null && usual[2] === 'N';
    StartAudio(silent);
    state = 'loading';
    if (wasm.module || kOneFile) {
      ShowMessage('');
    } else {
      ShowLoading();
    }
    consoleArea.textContent = '';
    consoleLast.textContent = 'Console';
    const record = {
      console: [],
      tones: [],   // {t, divisor}: every tone start, pitch change and stop
      asks: [],    // {t, keys}: the program asks for a key with none waiting
      delays: [],  // {ms, start, end}
      presents: [],  // [t, x, y, width, height]: each rectangle that reached the canvas
      pictures: keepPictures ? {} : null,
      status: null,
      keyAt: performance.now(),  // the key or tap that started this run
      firstPicture: null,        // when the first picture reached the canvas
      opened: null,              // when graphics opened
      gifSaved: null,            // {start, end} of the last animation saved
    };
    const thisRun = {api: null, record: record, early: [], silent: silent};
    if (addressKeys.length) {
      thisRun.early.push(...addressKeys);
      addressKeys = [];
    } else if (firstKey) {
      thisRun.early.push(firstKey);
    }
    run = thisRun;
    const screen = {prompt: '', status: '', shot: null};
    ShowEnglish(screen);
    const page = {
      canvas: canvas,
      audio: audio,
      configBytes: file.present ? Uint8Array.from(file.bytes, (ch) => ch.charCodeAt(0)) : null,
      started(api) {
        thisRun.api = api;
        state = 'running';
        ShowMessage('');
        canvas.focus();
        // Keys typed while the module loaded, typed ahead as the program would have seen them.
        for (const key of thisRun.early) api.key(...key);
        thisRun.early = [];
      },
      opened() {
        record.opened = performance.now();
      },
      presented(x, y, width, height) {
        const now = performance.now();
        if (record.firstPicture === null) record.firstPicture = now;
        if (record.presents.length === kPresentRecord) record.presents.shift();
        record.presents.push([now, x, y, width, height]);
      },
      text(bytes) {
        const meaning = Meaning(Cp437(bytes));
        if (meaning === null) return;
        if (kPrompts.includes(meaning.id)) {
          if (screen.prompt === meaning.english && !screen.shot) return;
          screen.prompt = meaning.english;
          // A prompt after a shot: its flight is over.
          if (screen.shot) ShowTextbook(screen.shot);
          screen.shot = null;
        } else if (meaning.id === 'status') {
          if (screen.status === meaning.english) return;
          screen.status = meaning.english;
          screen.shot = meaning.groups;
        } else {
          return;
        }
        ShowEnglish(screen);
      },
      finished(status) {
        record.status = status;
        state = 'ended';
        const ending = kEndings[status] ? ' (' + kEndings[status] + ')' : '';
        ShowMessage('Loftan ended with status ' + status + ending + '.\n' +
                    (touchFirst || !keypad.hidden ? 'Tap or press Enter to run it again.'
                                                  : 'Press Enter to run it again.'));
      },
      tone(divisor) {
        record.tones.push({t: performance.now(), divisor: divisor});
        WakeAudio();
      },
      asking(keys) {
        record.asks.push({t: performance.now(), keys: keys});
        if (record.pictures && !(keys in record.pictures)) record.pictures[keys] = Grab();
      },
      delayed(ms, start, end) {
        if (record.delays.length === kDelayRecord) record.delays.shift();
        record.delays.push({ms: ms, start: start, end: end});
      },
    };
    const failed = () => {
      state = 'ended';
      ShowMessage('Loftan could not be loaded.\nPress Enter to try again.');
    };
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
            .catch(failed);
        return {};
      };
    }
    createLoftan(options).catch(failed);
  }

  function ToggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (picture.requestFullscreen) {
      picture.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }

  function InForm(target) {
    return target instanceof HTMLElement &&
        ['INPUT', 'TEXTAREA', 'SELECT', 'BUTTON'].includes(target.tagName);
  }

  const kModifiers = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock'];

  // One key-down, from the keyboard or the on-screen keys: [key, code, shift, ctrl, alt, altGr].
  // True when the page took it (the browser must not act on it too).
  function KeyDown(key, repeat) {
    const [name, , , ctrl, alt] = key;
    if (state === 'running') {
      if (!run.silent) WakeAudio();  // ready for the tone the key may bring
      const outcome = run.api.key(...key);
      if (outcome === kKeyToggleFullScreen && !repeat) ToggleFullScreen();
      return outcome !== kKeyIgnored;
    }
    if (kModifiers.includes(name)) return false;
    if (state === 'loading') {
      run.early.push(key);
      return true;
    }
    if (state === 'ready') {
      // A key that types a character is the program's first key as well; Enter, Escape and
      // keys that type nothing only start it.
      const character = [...name].length === 1 && !ctrl && !alt;
      Start(character ? key : null);
      return true;
    }
    if (state === 'ended' && name === 'Enter') {
      if (!repeat) Start(null);
      return true;
    }
    return false;
  }

  document.addEventListener('keydown', (event) => {
    if (event.code === 'AltRight') altRightDown = true;
    if (InForm(event.target) || event.isComposing) return;
    keyTyped = true;
    // Right Alt is AltGr on most layouts: characters, never Alt+key codes.
    const altGr = altRightDown || event.getModifierState('AltGraph');
    const key = [event.key, event.code, event.shiftKey, event.ctrlKey, event.altKey && !altGr,
                 altGr];
    if (KeyDown(key, event.repeat)) event.preventDefault();
  });
  document.addEventListener('keyup', (event) => {
    if (event.code === 'AltRight') altRightDown = false;
  });
  window.addEventListener('blur', () => {
    altRightDown = false;
  });
  picture.addEventListener('click', () => {
    if (state === 'ready' || state === 'ended') Start(null);
    canvas.focus();
  });
  document.getElementById('fullscreen').addEventListener('click', ToggleFullScreen);

  // ---- the on-screen keys

  // A button's data-key (--type notation) as the key-down a keyboard gives for it.
  function PadKey(notation) {
    const named = {'\\r': ['Enter', 'Enter'], '\\e': ['Escape', 'Escape'],
                   '\\x08': ['Backspace', 'Backspace'], '.': ['.', 'Period'],
                   '-': ['-', 'Minus'], '+': ['+', 'Equal', true]};
    if (named[notation]) {
      const [key, code, shift] = named[notation];
      return [key, code, shift === true, false, false, false];
    }
    return CharacterKey(notation);
  }

  function ShowKeypad(on) {
    keypad.hidden = !on;
    keysToggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    Layout();
  }

  function Press(button) {
    button.classList.add('pressed');
    setTimeout(() => button.classList.remove('pressed'), 120);
    KeyDown(PadKey(button.dataset.key), false);
  }

  for (const button of keypad.querySelectorAll('button')) {
    // The press counts on the pointer going down (a touch's emulated mouse events and click
    // that follow type nothing), or as a click from the keyboard (detail 0).
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();  // the canvas keeps the focus, and no emulated mouse events
      Press(button);
    });
    button.addEventListener('click', (event) => {
      if (event.detail === 0) Press(button);
    });
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  keysToggle.addEventListener('click', () => {
    ShowKeypad(keypad.hidden);
    canvas.focus();  // keys typed next are the program's, not the button's
  });
  document.addEventListener('touchstart', () => {
    if (!keyTyped && keypad.hidden && !keypad.dataset.shownOnce) {
      keypad.dataset.shownOnce = 'yes';
      ShowKeypad(true);
    }
  }, {passive: true});

  // ---- saving the picture and the animation

  function Download(blob, name) {
    window.loftan.lastSaved = {name: name, blob: blob};
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  document.getElementById('save-picture').addEventListener('click', () => {
    canvas.toBlob((blob) => {
      if (blob) Download(blob, 'loftan.png');
    }, 'image/png');
    canvas.focus();
  });

  document.getElementById('save-animation').addEventListener('click', () => {
    canvas.focus();
    // The program's own recorder, as loftan-headless --gif's; the next animation starts where
    // this one ends.
    const saved = run && run.api ? run.api.saveAnimation() : null;
    if (!saved) return;
    if (saved.error) {
      ConsoleLine('Save animation: ' + saved.error);
      return;
    }
    run.record.gifSaved = {start: saved.start, end: saved.end};
    Download(new Blob([saved.bytes], {type: 'image/gif'}), 'loftan.gif');
  });

  if (kOneFile) {
    // No site around the single file: its manual is the one in the source tree.
    document.getElementById('manual-link').hidden = true;
  } else if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  // For a look from the browser's console, and for tests.
  window.loftan = {
    get state() { return state; },
    get record() { return run ? run.record : null; },
    get audio() { return audio; },
    get wasm() {
      return {loaded: wasm.loaded, total: wasm.total, ready: wasm.module !== null,
              readyAt: wasm.readyAt};
    },
    // From the next start on, keep the picture of every first ask for a key with none waiting.
    set keepPictures(on) { keepPictures = on; },
    start: Start,
    version: kVersion,
    lastSaved: null,
  };

  ShowFile();
  consoleBox.open = !window.matchMedia('(orientation: portrait)').matches;
  if (touchFirst) ShowKeypad(true);
  ShowMessage(addressKeys.length
                  ? 'Press a key or tap to start:\nthis address types a shot.'
                  : (touchFirst ? 'Tap to start.' : 'Press a key or click to start.\n' +
                                                        'A digit is also the first key typed.'));
  Preload();
  canvas.focus();
})();
