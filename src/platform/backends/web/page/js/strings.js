// The page's own texts in one table: each N_(key, English) is an entry of the translation
// catalogue (xgettext reads them into po/loftan.pot, the key as its context), with {name} where
// a value goes; T() gives the one of the page's language, filled in. The program's texts are
// never here: they are its own, and the glossary gives their English (and the catalogues their
// other languages). In a text marked "code", only <code> and <kbd> are markup.

function N_(key, english) {
  return english;
}

const kStrings = {
  // The language's own name, in its language, for the language menu
  languageName: N_('languageName', 'English'),
  language: N_('language', 'Language'),
  // The start and loading
  startTouch: N_('startTouch', 'Tap to start.'),
  startKeys: N_('startKeys', 'Press a key or click to start.\nA digit is also the first key ' +
      'typed.'),
  startLink: N_('startLink', 'Press a key or tap to start:\nthis address types a shot.'),
  loading: N_('loading', 'Loading…'),
  // xgettext:python-brace-format
  loadingKb: N_('loadingKb', 'Loading… {loaded} of {total} kB'),
  notLoaded: N_('notLoaded', 'Loftan could not be loaded.'),
  tryAgain: N_('tryAgain', 'Try again'),
  // xgettext:python-brace-format
  startRetried: N_('startRetried', 'Loftan did not start ({error}); starting it again.'),
  noSound: N_('noSound', 'No sound: the browser did not start its audio output, so Loftan ' +
      'runs silent.'),
  turn: N_('turn', 'For a larger picture, turn the phone, or press Full screen.'),
  // The end: what happened, in plain words, and what to fix
  endEscape: N_('endEscape', 'Loftan has ended: Escape was pressed.'),
  endBreak: N_('endBreak', 'Loftan has ended: Ctrl+Break was pressed.'),
  endNoGraphics: N_('endNoGraphics', 'Loftan has ended: it could not draw its picture (the ' +
      'browser gave it no canvas to draw on).'),
  endNoFile: N_('endNoFile', 'Loftan has ended: there is no loftan.ini. Tick "the file exists" ' +
      'under loftan.ini below (or press "Back to the sample"), then run it again.'),
  // xgettext:python-brace-format
  endConfig: N_('endConfig', 'Loftan has ended: loftan.ini has an error. {cause} Fix it under ' +
      'loftan.ini below, then run it again.'),
  // When the program gave no diagnosis of its own.
  endConfigFix: N_('endConfigFix', 'It must be the two lines CURSOR = V or H and SOUND = Y or ' +
      'N, each ending in a carriage return and line feed (Enter in the editor below types ' +
      'them).'),
  endShort: N_('endShort', 'Loftan has ended: loftan.ini is too short: it ends before both ' +
      'settings are read. Pick the settings below to write it whole, then run it again.'),
  // xgettext:python-brace-format
  endStatus: N_('endStatus', 'Loftan has ended with status {status}.'),
  endInternal: N_('endInternal', 'Loftan stopped on an internal error.'),
  runAgain: N_('runAgain', 'Run again'),
  runAgainKey: N_('runAgainKey', 'or press Enter'),
  // The entry line, in large type above the on-screen keys
  entryVelocity: N_('entryVelocity', 'Velocity in m/s, then Enter:'),
  entryAngle: N_('entryAngle', 'Angle in degrees, then Enter:'),
  entryNone: N_('entryNone', 'Start the program to type.'),
  entryEnded: N_('entryEnded', 'The program has ended.'),
  entryFlying: N_('entryFlying', 'The ball is flying…'),
  // What the live region says
  sayVelocity: N_('sayVelocity', 'Type the velocity in metres per second, then Enter.'),
  sayAngle: N_('sayAngle', 'Type the angle in degrees, then Enter.'),
  // xgettext:python-brace-format
  sayTyped: N_('sayTyped', 'Typed so far: {text}'),
  sayNothingTyped: N_('sayNothingTyped', 'Nothing typed yet.'),
  sayRefused: N_('sayRefused', 'Not a number: asked again.'),
  sayRefused90: N_('sayRefused90', 'The angle 90 is refused: asked again.'),
  // A shot's result, from the program's summary of it; {units} says how to read x and y.
  // xgettext:python-brace-format
  resultLanded: N_('resultLanded', 'Shot {shot}: {circles} circles, landed between x {from} ' +
      'and {to}, peak y {peak}'),
  // xgettext:python-brace-format
  resultTop: N_('resultTop', 'Shot {shot}: {circles} circles, left the top between x {from} ' +
      'and {to}, peak y {peak}'),
  // xgettext:python-brace-format
  resultRightEdge: N_('resultRightEdge', 'Shot {shot}: {circles} circles, went off the right ' +
      'edge after x 627, peak y {peak}'),
  // xgettext:python-brace-format
  resultInFlight: N_('resultInFlight', 'Shot {shot}: {circles} circles, peak y {peak}'),
  resultUnits: N_('resultUnits', ' (the program\'s units)'),
  // xgettext:python-brace-format
  resultChart: N_('resultChart', '; on the chart\'s labels: lands at {lands} m, peak {peak} m.'),
  // xgettext:python-brace-format
  resultChartPeak: N_('resultChartPeak', '; on the chart\'s labels: peak {peak} m.'),
  // xgettext:python-brace-format
  sayTextbook: N_('sayTextbook', 'Textbook without air: range {range} m, peak {peak} m, time ' +
      '{time} s.'),
  sayTools: N_('sayTools', 'Focus on the tools. Tab and Shift+Tab move through the page; Tab ' +
      'back to the picture, or click it, to type into the program again.'),
  // The result line under the picture
  // xgettext:python-brace-format
  textbookLabel: N_('textbookLabel', 'Textbook values without air (g = 9.81 m/s²) for {v} m/s ' +
      'at {a}°: '),
  // xgettext:python-brace-format
  textbookFigures: N_('textbookFigures', 'range {range} m, peak height {peak} m, flight time ' +
      '{time} s. The chart differs: see the manual, "For teachers".'),
  // Copy link and the address's keys
  linkCopied: N_('linkCopied', 'Link copied: it types this run\'s entries again.'),
  // xgettext:python-brace-format
  linkShown: N_('linkShown', 'The link (copy it from here): {link}'),
  linkNothing: N_('linkNothing', 'Nothing typed yet in this run: no link to copy.'),
  // xgettext:python-brace-format
  linkTooMany: N_('linkTooMany', 'This run has typed more than {max} keys, more than a link ' +
      'types: no link.'),
  // xgettext:python-brace-format
  linkRefused: N_('linkRefused', 'This address\'s keys are not typed: {error}.'),
  linkLoneBackslash: N_('linkLoneBackslash', 'it ends with a lone \\ (write \\\\ for a backslash)'),
  // xgettext:python-brace-format
  linkBadHex: N_('linkBadHex', 'bad escape {escape}: \\x needs two hex digits, as in \\x1B'),
  // xgettext:python-brace-format
  linkBadEscape: N_('linkBadEscape', 'bad escape {escape} (known: \\r \\e \\t \\n \\\\ \\xNN)'),
  // xgettext:python-brace-format
  linkTooLong: N_('linkTooLong', 'more than {max} keys'),
  // The worksheet
  sheetTitle: N_('sheetTitle', 'Loftan: predict, then shoot'),
  sheetAbout: N_('sheetAbout', 'For each shot, write your prediction of the range and the peak ' +
      'height first; then compare with the textbook (no air, g = 9.81 m/s²) and with where ' +
      'Loftan\'s ball went (x and y in the program\'s units, and as read on its chart\'s ' +
      'labels).'),
  sheetTeacher: N_('sheetTeacher', 'Teacher\'s version (with the answers); untick for the ' +
      'pupils\' version'),
  sheetNumber: N_('sheetNumber', 'Shot'),
  sheetVelocity: N_('sheetVelocity', 'Velocity (m/s)'),
  sheetAngle: N_('sheetAngle', 'Angle'),
  sheetPredictRange: N_('sheetPredictRange', 'My range (m)'),
  sheetPredictPeak: N_('sheetPredictPeak', 'My peak (m)'),
  sheetTextbookRange: N_('sheetTextbookRange', 'Textbook range (m)'),
  sheetTextbookPeak: N_('sheetTextbookPeak', 'Textbook peak (m)'),
  sheetLanding: N_('sheetLanding', 'Loftan: lands at x'),
  sheetPeakY: N_('sheetPeakY', 'Loftan: peak y'),
  sheetChartHead: N_('sheetChartHead', 'Chart labels: lands / peak (m)'),
  sheetPicture: N_('sheetPicture', 'The flight'),
  // xgettext:python-brace-format
  sheetLands: N_('sheetLands', '{from}–{to}'),
  // xgettext:python-brace-format
  sheetTop: N_('sheetTop', 'top\u00a0{from}–{to}'),  // kept on one line
  sheetRightEdge: N_('sheetRightEdge', 'right\u00a0edge'),
  sheetInFlight: N_('sheetInFlight', 'in\u00a0flight'),
  // xgettext:python-brace-format
  sheetChart: N_('sheetChart', '{lands} / {peak}'),
  // xgettext:python-brace-format
  sheetPictureAlt: N_('sheetPictureAlt', 'The screen after shot {shot}'),
  sheetNoShots: N_('sheetNoShots', 'No shots yet: shoot in Loftan first, then press Worksheet ' +
      'again.'),
  // The animation's bound
  // xgettext:python-brace-format
  animationFrom: N_('animationFrom', 'The animation starts at shot {shot}: the oldest shots ' +
      'were dropped to keep it under {mb} MB.'),
  // The on-screen keys
  padEnd: N_('padEnd', 'Esc: end'),
  keypad: N_('keypad', 'On-screen keys'),
  keyEnter: N_('keyEnter', 'Enter'),
  // The tool row
  toolKeys: N_('toolKeys', 'Keys'),
  toolSavePicture: N_('toolSavePicture', 'Save picture'),
  toolSaveAnimation: N_('toolSaveAnimation', 'Save animation'),
  // A browser that opens a saved file instead of downloading it shows it under the tools
  savedHere: N_('savedHere', 'This browser shows the file here instead of saving it: to keep ' +
      'it, press and hold it (or right-click it) and save the image.'),
  savedClose: N_('savedClose', 'Close'),
  savedFile: N_('savedFile', 'The saved file'),
  // The saved animation's pace
  toolSpeed: N_('toolSpeed', 'Speed'),
  speedReal: N_('speedReal', '1 (real pace)'),
  toolWorksheet: N_('toolWorksheet', 'Worksheet'),
  toolCopyLink: N_('toolCopyLink', 'Copy link'),
  toolFullScreen: N_('toolFullScreen', 'Full screen'),
  toolManual: N_('toolManual', 'Manual'),
  // The manual's file in this language: manual.sr.html is the Serbian one, manual.html the
  // English one.
  manualFile: N_('manualFile', 'manual.html'),
  // The picture, the console and the line of what the screen says
  screenName: N_('screenName', 'Loftan\'s screen'),
  consoleName: N_('consoleName', 'Console'),
  // xgettext:python-brace-format
  consoleLast: N_('consoleLast', 'Console: {line}'),
  // xgettext:python-brace-format
  consoleSaveAnimation: N_('consoleSaveAnimation', 'Save animation: {error}'),
  screenLine: N_('screenLine', 'On the screen, in your language:'),
  // The help under the picture (code: only <code> and <kbd> are markup)
  helpScreen: N_('helpScreen', 'The program\'s picture: a prompt box asks for a velocity in ' +
      'm/s, then an angle in degrees; after both, a ball flies as a trail of circles over a ' +
      'chart. Above the on-screen keys (Keys), a line in large type shows the prompt and what ' +
      'was typed.'),
  // code: only <code> and <kbd> are markup
  helpTyping: N_('helpTyping', 'Type a velocity, then Enter, and an angle, then Enter, and ' +
      'watch the ball fly (numbers such as <code>50</code>, <code>12.5</code> or ' +
      '<code>1E2</code>). There is no Backspace: the program never erases, and a wrong entry ' +
      'is simply refused and asked again, so press Enter and type it again.'),
  helpEnding: N_('helpEnding', 'Escape at a prompt ends the program; so does Ctrl+Break ' +
      '(Ctrl+Pause). The key that starts it is its first key: a digit is typed; Enter or ' +
      'Escape only start it.'),
  // code: only <code> and <kbd> are markup
  helpFocus: N_('helpFocus', 'While the program runs, every key goes to it, Tab included, as ' +
      'long as the picture has the focus. <kbd>Ctrl</kbd>+<kbd>.</kbd> (the period key), ' +
      'which the program never receives, moves the focus to the buttons above; Tab back to ' +
      'the picture, or click it, to type into the program again. Elsewhere on the page the ' +
      'arrow and page keys scroll.'),
  // An engine that does not download a page's file (WPE, older iPads) opens it in a tab of its
  // own: the pupil is told how to keep it from there.
  helpSaving: N_('helpSaving', 'Save picture and Save animation put loftan.png and loftan.gif ' +
      'in your downloads; a phone or tablet offers its share sheet. Where the browser opens ' +
      'the file in a new tab instead, keep it from there: press and hold it (or right-click ' +
      'it) and choose to save it. The program goes on in this tab.'),
  // loftan.ini's settings and editor
  iniAbout: N_('iniAbout', 'The program reads this file when it starts; changes count from ' +
      'the next start.'),
  iniCursor: N_('iniCursor', 'Cursor'),
  iniCursorV: N_('iniCursorV', 'V: vertical bar'),
  iniCursorH: N_('iniCursorH', 'H: underline'),
  iniSound: N_('iniSound', 'Sound'),
  iniSoundY: N_('iniSoundY', 'Y: on'),
  iniSoundN: N_('iniSoundN', 'N: off'),
  iniPresent: N_('iniPresent', 'the file exists'),
  iniSample: N_('iniSample', 'Back to the sample'),
  iniEditor: N_('iniEditor', 'loftan.ini, byte by byte'),
  // code: only <code> and <kbd> are markup
  iniBytes: N_('iniBytes', 'The file byte by byte, as loftan-headless writes keys: ' +
      '<code>\\r</code> is a carriage return (CR), <code>\\n</code> a line feed (LF), ' +
      '<code>\\t</code> a tab, <code>\\\\</code> a backslash and <code>\\xNN</code> any other ' +
      'byte. Enter types <code>\\r\\n</code>, the line end the program needs; Shift+Enter ' +
      'types <code>\\n</code> alone. At most 4096 bytes: the program reads only the first ' +
      'few.'),
  iniDamaged: N_('iniDamaged', 'The stored loftan.ini is damaged (it holds characters that are ' +
      'not bytes) and is not used: the sample is shown and given to the program; "Back to the ' +
      'sample" or any change stores it.'),
  // xgettext:python-brace-format
  iniNotSaved: N_('iniNotSaved', 'not saved: {error} (the file lasts until the page closes)'),
  // xgettext:python-brace-format
  iniCut: N_('iniCut', 'Cut to {max} bytes: the program reads only the first few.'),
  licence: N_('licence', 'Loftan is free software under the MIT licence: see LICENSE.txt and ' +
      'THIRD-PARTY.txt beside this page, or at the top of its source if it is one file.'),
};

// The other languages' catalogues, made from po/*.po by the build: {code: {tag, texts}}, the
// tag a BCP 47 language tag, texts by key (the glossary's as "glossary.ID"); English is the
// table above.
const kCatalogues = /*@CATALOGUES@*/{};
const kLanguageStore = 'loftan.language';
// The manuals the build put beside the page (the Serbian one once it is written).
const kManuals = ['manual.html'/*@MANUALS@*/];
// The single file's manuals, inside it ({file: HTML}): it may be copied anywhere alone, so
// nothing beside it can be counted on. Empty on the site.
const kManualPages = /*@MANUAL_PAGES@*/{};
const manualAddresses = {};

// Where the link to a manual leads: the file beside the page, or the page's own copy.
function ManualAddress(file) {
  if (!Object.hasOwn(kManualPages, file)) return file;
  if (!manualAddresses[file]) {
    manualAddresses[file] = URL.createObjectURL(
        new Blob([kManualPages[file]], {type: 'text/html;charset=utf-8'}));
  }
  return manualAddresses[file];
}

function T(key, values) {
  let text = texts[key] || kStrings[key];
  for (const [name, value] of Object.entries(values || {})) {
    text = text.split('{' + name + '}').join(String(value));
  }
  return text;
}

// A glossary row's English (from docs/glossary.tsv) in the page's language.
function GlossaryText(id, english) {
  return texts['glossary.' + id] || english;
}

function LanguageTag(code) {
  return code === 'en' ? 'en' : kCatalogues[code].tag;
}

// The first of the browser's languages there is a catalogue for: the same language and
// script first, then the same language (a tag without a script, "sr", takes the catalogue
// tagged with the language alone, as CLDR gives Serbian's default script), else English.
function BrowserLanguage(tags) {
  const codes = ['en', ...Object.keys(kCatalogues)];
  const parts = (tag) => {
    const [lang, ...rest] = tag.toLowerCase().split(/[-_]/);
    return {lang: lang, script: rest.find((part) => part.length === 4) || ''};
  };
  for (const tag of tags) {
    const wanted = parts(tag);
    const same = codes.filter((code) => parts(LanguageTag(code)).lang === wanted.lang);
    if (!same.length) continue;
    return same.find((code) => parts(LanguageTag(code)).script === wanted.script) ||
        same.find((code) => parts(LanguageTag(code)).script === '') || same[0];
  }
  return 'en';
}

function StoredLanguage() {
  try {
    const stored = localStorage.getItem(kLanguageStore);
    if (stored === 'en' || Object.hasOwn(kCatalogues, stored)) return stored;
  } catch (e) {
    // no storage: the browser's languages decide
  }
  return null;
}

// Chosen before the other scripts' texts are made: the one stored from the menu, else the
// browser's.
let language = StoredLanguage() ||
    BrowserLanguage(navigator.languages || [navigator.language || 'en']);
let texts = language === 'en' ? {} : kCatalogues[language].texts;

// A text marked "code": its <code> and <kbd> as elements, everything else as plain text.
function SetMarked(element, text) {
  element.textContent = '';
  let inside = null;
  for (const part of text.split(/(<\/?(?:code|kbd)>)/)) {
    const tag = /^<(\/?)(code|kbd)>$/.exec(part);
    if (tag) {
      inside = tag[1] ? null : document.createElement(tag[2]);
      if (inside) element.append(inside);
    } else if (part) {
      (inside || element).append(part);
    }
  }
}

// The page's own texts in the language: the elements that name their text's key.
function ShowLanguage(code) {
  language = code;
  texts = code === 'en' ? {} : kCatalogues[code].texts;
  document.documentElement.lang = LanguageTag(code);
  for (const element of document.querySelectorAll('[data-t]')) {
    element.textContent = T(element.dataset.t);
  }
  for (const element of document.querySelectorAll('[data-t-marked]')) {
    SetMarked(element, T(element.dataset.tMarked));
  }
  for (const element of document.querySelectorAll('[data-t-label]')) {
    element.setAttribute('aria-label', T(element.dataset.tLabel));
  }
  const manual = T('manualFile');
  document.getElementById('manual-link').href =
      ManualAddress(kManuals.includes(manual) ? manual : 'manual.html');
  // The screen already speaks Serbian: its line in Serbian would only repeat it.
  document.getElementById('english').hidden = LanguageTag(code).split('-')[0] === 'sr';
  const menu = document.getElementById('language');
  if (menu) menu.value = code;
}

// The language menu: every catalogue, each named in its own language.
function LanguageMenu() {
  const menu = document.getElementById('language');
  for (const code of ['en', ...Object.keys(kCatalogues).sort()]) {
    const option = document.createElement('option');
    option.value = code;
    option.lang = LanguageTag(code);
    option.textContent = code === 'en' ? kStrings.languageName
                                       : kCatalogues[code].texts.languageName || code;
    menu.append(option);
  }
  menu.addEventListener('change', () => {
    try {
      localStorage.setItem(kLanguageStore, menu.value);
    } catch (e) {
      // not remembered: this page still shows it
    }
    ChangeLanguage(menu.value);
  });
}
