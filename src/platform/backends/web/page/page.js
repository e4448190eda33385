// The Loftan page: starts the program on the first key or click (with the audio, which browsers
// allow only after a user gesture), routes key-downs to it, shows its console lines and how it
// ended, runs it again as a fresh instance, and keeps loftan.ini in the browser's storage.
'use strict';
(function() {
  // The sample loftan.ini from the source tree, put in by the build.
  const kSampleIni = "@SAMPLE_INI@";
  const kStorageKey = 'loftan.ini';
  // What the module's key function returns (web::KeyOutcome).
  const kKeyIgnored = 0;
  const kKeyToggleFullScreen = 2;
  // The audio output is suspended after this long without a tone (a running output costs the
  // page as much as the program does): longer than the longest flight, so a landing tone never
  // waits for it. Tones and key-downs resume it.
  const kAudioIdleMs = 8000;
  // Kept delays for the pacing record: a long flight and then some.
  const kDelayRecord = 4096;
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
  const consoleArea = document.getElementById('console');
  const editor = document.getElementById('ini');
  const present = document.getElementById('ini-present');

  let state = 'ready';  // ready, loading, running, ended
  let audio = null;     // {context, output}: output is an analyser in front of the speakers
  let run = null;
  let altRightDown = false;
  // Keep the picture of every first ask for a key with none waiting (for tests).
  let keepPictures = false;

  // ---- loftan.ini: bytes in storage, shown byte by byte in the editor

  function Load() {
    try {
      const stored = JSON.parse(localStorage.getItem(kStorageKey));
      if (stored && typeof stored.bytes === 'string') {
        return {present: stored.present !== false, bytes: stored.bytes};
      }
    } catch (e) {
      // No storage (or a damaged entry): the sample.
    }
    return {present: true, bytes: kSampleIni};
  }

  function Save(file) {
    try {
      localStorage.setItem(kStorageKey, JSON.stringify(file));
    } catch (e) {
      // Storage refused (private mode, full): the file lasts until the page closes.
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
  // The text is left as typed while it is edited (an escape is typed a character at a time),
  // and shown in its usual form once the editor is left.
  editor.addEventListener('input', () => {
    file = {present: true, bytes: Bytes(editor.value)};
    Save(file);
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

  // ---- the program

  function ShowMessage(text) {
    messageText.textContent = text;
    message.hidden = text === '';
  }

  function ConsoleLine(line) {
    consoleArea.textContent += line + '\n';
    consoleArea.scrollTop = consoleArea.scrollHeight;
    if (run) run.record.console.push(line);
  }

  function StartAudio() {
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
      WakeAudio();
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

  function Start() {
    if (state !== 'ready' && state !== 'ended') return;
    StartAudio();
    state = 'loading';
    ShowMessage('Loading…');
    consoleArea.textContent = '';
    const record = {
      console: [],
      tones: [],   // {t, divisor}: every tone start, pitch change and stop
      asks: [],    // {t, keys}: the program asks for a key with none waiting
      delays: [],  // {ms, start, end}
      pictures: keepPictures ? {} : null,
      status: null,
    };
    const thisRun = {api: null, record: record, early: []};
    run = thisRun;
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
      finished(status) {
        record.status = status;
        state = 'ended';
        const ending = kEndings[status] ? ' (' + kEndings[status] + ')' : '';
        ShowMessage('Loftan ended with status ' + status + ending + '.\n' +
                    'Press Enter to run it again.');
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
    createLoftan({
      loftanPage: page,
      print: ConsoleLine,
      printErr: ConsoleLine,
      onAbort: () => {
        state = 'ended';
        ShowMessage('Loftan stopped on an internal error.\nPress Enter to run it again.');
      },
    }).catch(() => {
      state = 'ended';
      ShowMessage('Loftan could not be loaded.\nPress Enter to try again.');
    });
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

  document.addEventListener('keydown', (event) => {
    if (event.code === 'AltRight') altRightDown = true;
    if (InForm(event.target) || event.isComposing) return;
    // Right Alt is AltGr on most layouts: characters, never Alt+key codes.
    const altGr = altRightDown || event.getModifierState('AltGraph');
    const key = [event.key, event.code, event.shiftKey, event.ctrlKey, event.altKey && !altGr,
                 altGr];
    if (state === 'running') {
      WakeAudio();  // ready for the tone the key may bring
      const outcome = run.api.key(...key);
      if (outcome !== kKeyIgnored) event.preventDefault();
      if (outcome === kKeyToggleFullScreen && !event.repeat) ToggleFullScreen();
    } else if (state === 'loading') {
      if (!kModifiers.includes(event.key)) {
        event.preventDefault();
        run.early.push(key);
      }
    } else if (state === 'ready' && !kModifiers.includes(event.key)) {
      event.preventDefault();
      Start();
    } else if (state === 'ended' && event.key === 'Enter') {
      event.preventDefault();
      if (!event.repeat) Start();
    }
  });
  document.addEventListener('keyup', (event) => {
    if (event.code === 'AltRight') altRightDown = false;
  });
  window.addEventListener('blur', () => {
    altRightDown = false;
  });
  picture.addEventListener('click', (event) => {
    if (event.target.id === 'fullscreen') return;
    if (state === 'ready' || state === 'ended') Start();
    canvas.focus();
  });
  document.getElementById('fullscreen').addEventListener('click', ToggleFullScreen);

  // For a look from the browser's console, and for tests.
  window.loftan = {
    get state() { return state; },
    get record() { return run ? run.record : null; },
    get audio() { return audio; },
    // From the next start on, keep the picture of every first ask for a key with none waiting.
    set keepPictures(on) { keepPictures = on; },
    start: Start,
  };

  ShowFile();
  ShowMessage('Press a key or click to start.');
  canvas.focus();
})();
