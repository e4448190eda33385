// What the screen shows, in English (from the glossary), and the textbook's figures for the
// last shot.

// The glossary (docs/glossary.tsv): id, where it shows, the text as shown, English.
const kGlossary = [
/*@GLOSSARY@*/
];
// The textbook's g, in m/s².
const kGravity = 9.81;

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

function Cp437(bytes) {
  let text = '';
  for (const b of bytes) text += b === 0xF8 ? '°' : String.fromCharCode(b < 128 ? b : 0xFFFD);
  return text.trim();
}

// What one run's screen says: {prompt, status, shot}.
function NewScreen() {
  const screen = {prompt: '', status: '', shot: null};
  ShowEnglish(screen);
  return screen;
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
  return x.toFixed(digits) + ' ' + unit;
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
