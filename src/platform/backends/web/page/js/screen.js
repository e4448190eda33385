// What the screen shows, in the page's language (the glossary's English, or its catalogue's), and the textbook's figures for the
// last shot (the shot watch's, platform/common/shot_watch.h).

// The glossary (docs/glossary.tsv): id, where it shows, the text as shown, English.
const kGlossary = [
/*@GLOSSARY@*/
];

const englishText = document.getElementById('english-text');
const textbook = document.getElementById('textbook');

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

// What one run's screen says: {prompt, status, entry}; the lines of the run before are gone.
function NewScreen() {
  const screen = {prompt: '', status: '', entry: NewEntry()};
  ShowEnglish(screen);
  ClearTextbook();
  return screen;
}

function EndScreen(screen) {
  screen.prompt = '';
  screen.status = '';
  ShowEnglish(screen);
  ClearTextbook();
  EntryEnded(screen.entry);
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

// A text the program drew: a prompt or the status line change what the page says.
function ScreenText(screen, bytes) {
  const meaning = Meaning(Glyphs(bytes).trim());
  if (meaning === null) return;
  if (kPrompts.includes(meaning.id)) {
    EntryPrompt(screen.entry, meaning.id);
    if (screen.prompt === meaning.english) return;
    screen.prompt = meaning.english;
  } else if (meaning.id === 'status') {
    EntryFlying(screen.entry);
    if (screen.status === meaning.english) return;
    screen.status = meaning.english;
  } else {
    return;
  }
  ShowEnglish(screen);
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
    let english = GlossaryText(known.id, known.english);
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

function ClearTextbook() {
  textbook.hidden = true;
  textbook.textContent = '';
  for (const name of Object.keys(textbook.dataset)) delete textbook.dataset[name];
}

// The result line: the program's figures of the last shot (result_text) beside the textbook's
// for its velocity and angle texts, when they are numbers.
function ShowTextbook(v, a, result, result_text) {
  ClearTextbook();
  textbook.dataset.circles = result.circles;
  textbook.dataset.ending = result.ending;
  textbook.dataset.peakY = result.peakY;
  if (result.landsFrom !== null) textbook.dataset.landsFrom = result.landsFrom;
  textbook.append(result_text);
  if (result.textbook) {
    textbook.dataset.rangeCm = result.textbook.rangeCm;
    textbook.dataset.peakCm = result.textbook.peakCm;
    textbook.dataset.timeCs = result.textbook.timeCs;
    const label = document.createElement('span');
    label.className = 'label';
    label.textContent = T('textbookLabel', {v: v, a: a});
    textbook.append(' ', label, T('textbookFigures', TextbookValues(result.textbook)));
  }
  textbook.hidden = false;
}
