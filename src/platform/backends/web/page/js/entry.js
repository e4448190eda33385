// The entry line (the prompt and the text typed so far, exactly as the program holds it, in
// large type above the on-screen keys) and the live region that tells a screen reader the
// prompt, what was typed, a refused entry and each shot's result.

// The program's characters as the glyphs its font draws: code page 437 in Unicode.
const kCp437 =
    ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼' +
    ' !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`' +
    'abcdefghijklmnopqrstuvwxyz{|}~⌂' +
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0';
// The program keeps at most this many characters of an entry (a short string).
const kEntryMax = 255;
// What was typed is said once typing pauses this long, not at every key.
const kTypedSayMs = 700;
const kEnter = 13;
const kEscape = 27;

const entryBox = document.getElementById('entry');
const entryPrompt = document.getElementById('entry-prompt');
const entryText = document.getElementById('entry-text');
const said = document.getElementById('said');

function Glyphs(bytes) {
  let text = '';
  for (const b of bytes) text += kCp437[b];
  return text;
}

// One run's entry: the prompt on screen, the codes read for it, and whether Enter ended it.
function NewEntry() {
  const entry = {prompt: null, codes: [], entered: false, read: [], sayTimer: 0};
  ShowEntry(entry, T('entryNone'));
  return entry;
}

function ShowEntry(entry, promptText) {
  entryPrompt.textContent = promptText;
  entryText.textContent = Glyphs(entry.codes);
}

// A prompt box was drawn: the same prompt again after an Enter is a refused entry.
function EntryPrompt(entry, id) {
  if (entry.entered && entry.prompt === id) {
    const ninety = id === 'angle_prompt' && Glyphs(entry.codes) === '90';
    Say(T(ninety ? 'sayRefused90' : 'sayRefused'));
  }
  entry.prompt = id;
  entry.codes = [];
  entry.entered = false;
  const velocity = id === 'velocity_prompt';
  ShowEntry(entry, T(velocity ? 'entryVelocity' : 'entryAngle'));
  Say(T(velocity ? 'sayVelocity' : 'sayAngle'));
}

// The program read a key code: while a prompt waits, every code but Enter and Escape is text.
function EntryKey(entry, code) {
  if (entry.prompt === null || entry.entered) return;
  // Kept for Copy link, which takes no more than an address types.
  if (entry.read.length <= kMaxAddressKeys) entry.read.push(code);
  if (code === kEscape) return;
  if (code === kEnter) {
    entry.entered = true;
    clearTimeout(entry.sayTimer);
    return;
  }
  if (entry.codes.length < kEntryMax) entry.codes.push(code);
  entryText.textContent = Glyphs(entry.codes);
  clearTimeout(entry.sayTimer);
  entry.sayTimer = setTimeout(() => Say(T('sayTyped', {text: Glyphs(entry.codes)})),
                              kTypedSayMs);
}

// The angle was taken: the flight runs until the next prompt.
function EntryFlying(entry) {
  if (entry.prompt !== 'angle_prompt' || !entry.entered) return;
  entry.prompt = 'flight';
  entry.codes = [];
  ShowEntry(entry, T('entryFlying'));
}

function EntryEnded(entry) {
  clearTimeout(entry.sayTimer);
  entry.prompt = null;
  entry.codes = [];
  ShowEntry(entry, T('entryEnded'));
}

// A flight is over: its summary as the program's backend gives it (the CSV's summary row holds
// the same numbers). Said, shown on the result line, and kept for the worksheet.
function ShotOver(result) {
  const text = ResultText(result);
  Say(result.textbook ? text + ' ' + T('sayTextbook', TextbookValues(result.textbook)) : text);
  ShowTextbook(Glyphs(result.velocity), Glyphs(result.angle), result, text);
  KeepShot(result);
}

// The program's own figures of a shot, in one sentence.
function ResultText(result) {
  const key = {landing: 'resultLanded', top: 'resultTop', 'right edge': 'resultRightEdge'};
  let text = T(key[result.ending] || 'resultInFlight',
               {shot: result.shot, circles: result.circles, from: result.landsFrom,
                to: result.landsTo, peak: result.peakY}) + T('resultUnits');
  if (result.chartLands !== null && result.chartPeak !== null) {
    text += T('resultChart', {lands: result.chartLands, peak: result.chartPeak});
  } else if (result.chartPeak !== null) {
    text += T('resultChartPeak', {peak: result.chartPeak});
  } else {
    text += '.';
  }
  return text;
}

// The textbook's figures in their units: whole hundredths, written exactly.
function TextbookValues(textbook) {
  return {range: Hundredths(textbook.rangeCm), peak: Hundredths(textbook.peakCm),
          time: Hundredths(textbook.timeCs)};
}

function Hundredths(whole) {
  const sign = whole < 0 ? '-' : '';
  const size = Math.abs(whole);
  return sign + Math.floor(size / 100) + '.' + String(size % 100).padStart(2, '0');
}

// The live region: a new text replaces the last, so each is read once.
function Say(text) {
  said.textContent = text;
  Tell('said', text);
}
