// loftan.ini: bytes in the browser's storage, shown byte by byte in the editor, and the two
// settings that write its usual form.

// The sample loftan.ini from the source tree, put in by the build.
const kSampleIni = "@SAMPLE_INI@";
const kStorageKey = 'loftan.ini';
// The program reads a few bytes of loftan.ini: more is never needed, and a bound keeps the
// editor quick and the store within its quota.
const kMaxIniBytes = 4096;
const kCanonical = /^CURSOR = ([VH])\r\nSOUND = ([YN])\r\n$/;

const editor = document.getElementById('ini');
const present = document.getElementById('ini-present');
const iniStatus = document.getElementById('ini-status');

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
      Note(T('iniDamaged'));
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
    Note(T('iniNotSaved', {error: (e && e.message) || e}));
  }
}

let file = Load();

// What the program is given: the file's bytes, or null when there is no file.
function ConfigBytes() {
  return file.present ? Uint8Array.from(file.bytes, (ch) => ch.charCodeAt(0)) : null;
}

// With sound off (in the usual form of the file) no tone comes.
function SoundOff() {
  const usual = file.present ? kCanonical.exec(file.bytes) : null;
  return usual !== null && usual[2] === 'N';
}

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

function Store(changed) {
  file = changed;
  Save(file);
  ShowFile();
}

for (const input of document.querySelectorAll('input[type=radio]')) {
  input.addEventListener('change', () => Store({
    present: true,
    bytes: 'CURSOR = ' + Picked('cursor', 'H') + '\r\nSOUND = ' + Picked('sound', 'Y') + '\r\n',
  }));
}
present.addEventListener('change', () => Store({present: present.checked, bytes: file.bytes}));
document.getElementById('ini-sample').addEventListener(
    'click', () => Store({present: true, bytes: kSampleIni}));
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
    note = T('iniCut', {max: kMaxIniBytes});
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
