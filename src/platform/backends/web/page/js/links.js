// Links: keys from the address (?keys=, in loftan-headless's --type notation), typed ahead
// once the first run starts and a link that types this run's entries again.

// At most this many keys are typed ahead.
const kMaxAddressKeys = 4096;
// --type's escapes.
const kEscapes = {r: 13, e: 27, t: 9, n: 10, '\\': 92};

const linkStatus = document.getElementById('link-status');

// The text's bytes, as --type reads them: escapes undone, every other character as its UTF-8
// bytes (as a shell hands them over). {bytes} or {error}.
function TypedBytes(text) {
  const bytes = [];
  const utf8 = new TextEncoder();
  for (let i = 0; i < text.length; ++i) {
    if (text[i] !== '\\') {
      bytes.push(...utf8.encode(text[i]));
      continue;
    }
    if (i + 1 === text.length) return {error: T('linkLoneBackslash')};
    const kind = text[++i];
    if (kind in kEscapes) {
      bytes.push(kEscapes[kind]);
    } else if (kind === 'x' && /^[0-9A-Fa-f]{2}$/.test(text.slice(i + 1, i + 3))) {
      bytes.push(parseInt(text.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      return {error: T(kind === 'x' ? 'linkBadHex' : 'linkBadEscape',
                       {escape: text.slice(i - 1, kind === 'x' ? i + 3 : i + 1)})};
    }
  }
  if (bytes.length > kMaxAddressKeys) return {error: T('linkTooLong', {max: kMaxAddressKeys})};
  return {bytes: bytes};
}

// Bytes in --type notation: printable ASCII as it is, the named escapes, \xNN for the rest.
function Notation(bytes) {
  const named = {13: '\\r', 27: '\\e', 9: '\\t', 10: '\\n', 92: '\\\\'};
  let text = '';
  for (const b of bytes) {
    if (named[b]) {
      text += named[b];
    } else if (b >= 32 && b <= 126) {
      text += String.fromCharCode(b);
    } else {
      text += '\\x' + b.toString(16).toUpperCase().padStart(2, '0');
    }
  }
  return text;
}

// The address's keys; a refused address is said on the page and types nothing.
function AddressKeys() {
  let text = null;
  try {
    text = new URLSearchParams(location.search).get('keys');
  } catch (e) {
    text = null;
  }
  if (!text) return [];
  const typed = TypedBytes(text);
  if (typed.error) {
    ShowLinkStatus(T('linkRefused', {error: typed.error}));
    return [];
  }
  return typed.bytes;
}

function ShowLinkStatus(text) {
  linkStatus.textContent = text;
  linkStatus.hidden = text === '';
}

// This run's keys as the program read them, up to its last Enter: whole entries only. {link}
// or {error}.
function RunLink() {
  const read = run ? run.screen.entry.read : [];
  if (read.length > kMaxAddressKeys) return {error: T('linkTooMany', {max: kMaxAddressKeys})};
  const end = read.lastIndexOf(kEnter);
  if (end < 0) return {error: T('linkNothing')};
  const url = new URL(location.href);
  url.search = '';
  url.hash = '';
  url.searchParams.set('keys', Notation(read.slice(0, end + 1)));
  return {link: url.href};
}

document.getElementById('copy-link').addEventListener('click', () => {
  canvas.focus();
  const {link, error} = RunLink();
  if (error) {
    ShowLinkStatus(error);
    return;
  }
  window.loftan.lastLink = link;
  const shown = () => ShowLinkStatus(T('linkShown', {link: link}));
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(link).then(() => ShowLinkStatus(T('linkCopied')), shown);
  } else {
    shown();
  }
});

let addressKeys = AddressKeys();

