// The page's own texts in one table, each with {name} where a value goes, so they can become a
// translation catalogue; T() fills them in. The program's texts are never here: they are its
// own, and the glossary gives their English.

const kStrings = {
  // The start and loading
  startTouch: 'Tap to start.',
  startKeys: 'Press a key or click to start.\nA digit is also the first key typed.',
  startLink: 'Press a key or tap to start:\nthis address types a shot.',
  loading: 'Loading…',
  loadingKb: 'Loading… {loaded} of {total} kB',
  notLoaded: 'Loftan could not be loaded.',
  tryAgain: 'Try again',
  turn: 'For a larger picture, turn the phone, or press Full screen.',
  // The end: what happened, in plain words, and what to fix
  endEscape: 'Loftan has ended: Escape was pressed.',
  endBreak: 'Loftan has ended: Ctrl+Break was pressed.',
  endNoGraphics: 'Loftan has ended: it could not draw its picture (the browser gave it no ' +
      'canvas to draw on).',
  endNoFile: 'Loftan has ended: there is no loftan.ini. Tick "the file exists" under ' +
      'loftan.ini below (or press "Back to the sample"), then run it again.',
  endConfig: 'Loftan has ended: loftan.ini has an error. {cause} Fix it under loftan.ini ' +
      'below, then run it again.',
  // When the program gave no diagnosis of its own.
  endConfigFix: 'It must be the two lines CURSOR = V or H and SOUND = Y or N, each ending ' +
      'in a carriage return and line feed (Enter in the editor below types them).',
  endShort: 'Loftan has ended: loftan.ini is too short: it ends before both settings are ' +
      'read. Pick the settings below to write it whole, then run it again.',
  endStatus: 'Loftan has ended with status {status}.',
  endInternal: 'Loftan stopped on an internal error.',
  runAgain: 'Run again',
  runAgainKey: 'or press Enter',
  // The entry line, in large type above the on-screen keys
  entryVelocity: 'Velocity in m/s, then Enter:',
  entryAngle: 'Angle in degrees, then Enter:',
  entryNone: 'Start the program to type.',
  entryEnded: 'The program has ended.',
  entryFlying: 'The ball is flying…',
  // What the live region says
  sayVelocity: 'Type the velocity in metres per second, then Enter.',
  sayAngle: 'Type the angle in degrees, then Enter.',
  sayTyped: 'Typed so far: {text}',
  sayNothingTyped: 'Nothing typed yet.',
  sayRefused: 'Not a number: asked again.',
  sayRefused90: 'The angle 90 is refused: asked again.',
  // A shot's result, from the program's summary of it; {units} says how to read x and y.
  resultLanded: 'Shot {shot}: {circles} circles, landed between x {from} and {to}, peak y {peak}',
  resultTop: 'Shot {shot}: {circles} circles, left the top between x {from} and {to}, peak y ' +
      '{peak}',
  resultRightEdge: 'Shot {shot}: {circles} circles, went off the right edge after x 627, ' +
      'peak y {peak}',
  resultInFlight: 'Shot {shot}: {circles} circles, peak y {peak}',
  resultUnits: ' (the program\'s units)',
  resultChart: '; on the chart\'s labels: lands at {lands} m, peak {peak} m.',
  resultChartPeak: '; on the chart\'s labels: peak {peak} m.',
  sayTextbook: 'Textbook without air: range {range} m, peak {peak} m, time {time} s.',
  sayTools: 'Focus on the tools. Tab and Shift+Tab move through the page; Tab back to the ' +
      'picture, or click it, to type into the program again.',
  // The result line under the picture
  textbookLabel: 'Textbook values without air (g = 9.81 m/s²) for {v} m/s at {a}°: ',
  textbookFigures: 'range {range} m, peak height {peak} m, flight time {time} s. The chart ' +
      'differs: see the manual, "For teachers".',
  // Copy link and the address's keys
  linkCopied: 'Link copied: it types this run\'s entries again.',
  linkShown: 'The link (copy it from here): {link}',
  linkNothing: 'Nothing typed yet in this run: no link to copy.',
  linkTooMany: 'This run has typed more than {max} keys, more than a link types: no link.',
  linkRefused: 'This address\'s keys are not typed: {error}.',
  linkLoneBackslash: 'it ends with a lone \\ (write \\\\ for a backslash)',
  linkBadHex: 'bad escape {escape}: \\x needs two hex digits, as in \\x1B',
  linkBadEscape: 'bad escape {escape} (known: \\r \\e \\t \\n \\\\ \\xNN)',
  linkTooLong: 'more than {max} keys',
  // The worksheet
  sheetTitle: 'Loftan: predict, then shoot',
  sheetAbout: 'For each shot, write your prediction of the range and the peak height first; ' +
      'then compare with the textbook (no air, g = 9.81 m/s²) and with where Loftan\'s ball ' +
      'went (x and y in the program\'s units, and as read on its chart\'s labels).',
  sheetTeacher: 'Teacher\'s version (with the answers); untick for the pupils\' version',
  sheetNumber: 'Shot',
  sheetVelocity: 'Velocity (m/s)',
  sheetAngle: 'Angle',
  sheetPredictRange: 'My range (m)',
  sheetPredictPeak: 'My peak (m)',
  sheetTextbookRange: 'Textbook range (m)',
  sheetTextbookPeak: 'Textbook peak (m)',
  sheetLanding: 'Loftan: lands at x',
  sheetPeakY: 'Loftan: peak y',
  sheetChartHead: 'Chart labels: lands / peak (m)',
  sheetPicture: 'The flight',
  sheetLands: '{from}–{to}',
  sheetTop: 'top\u00a0{from}–{to}',  // kept on one line
  sheetRightEdge: 'right\u00a0edge',
  sheetInFlight: 'in\u00a0flight',
  sheetChart: '{lands} / {peak}',
  sheetPictureAlt: 'The screen after shot {shot}',
  sheetNoShots: 'No shots yet: shoot in Loftan first, then press Worksheet again.',
  // The animation's bound
  animationFrom: 'The animation starts at shot {shot}: the oldest shots were dropped to keep ' +
      'it under {mb} MB.',
};

function T(key, values) {
  let text = kStrings[key];
  for (const [name, value] of Object.entries(values || {})) {
    text = text.split('{' + name + '}').join(String(value));
  }
  return text;
}
