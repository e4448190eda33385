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
  sayLanded: 'Shot {shot}: {circles} circles, landed between x {from} and {to}; peak y {peak} ' +
      '(the program\'s units).',
  sayRightEdge: 'Shot {shot}: {circles} circles, went off the right edge; peak y {peak} (the ' +
      'program\'s units).',
  sayTop: 'Shot {shot}: {circles} circles, went out at the top between x {from} and {to}; ' +
      'peak y {peak} (the program\'s units).',
  sayTextbook: 'Textbook without air: range {range} m, peak {peak} m.',
  sayTools: 'Focus on the tools. Tab and Shift+Tab move through the page; Tab back to the ' +
      'picture, or click it, to type into the program again.',
  // The textbook line under the picture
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
