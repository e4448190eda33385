// Links: keys from the address (?keys=, in loftan-headless's --type notation), typed ahead
// once the first run starts, and the manual's link.

// At most this many keys are typed ahead.
const kMaxAddressKeys = 4096;

// Only printable ASCII, Enter, Escape, Tab and Backspace; nothing else of the address reaches
// the program.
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

let addressKeys = AddressKeys();

if (kOneFile) {
  // No site around the single file: its manual is the one in the source tree.
  document.getElementById('manual-link').hidden = true;
}
