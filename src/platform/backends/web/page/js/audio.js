// The audio output the program's tones play through: made inside the gesture that starts the
// program, and suspended while no tone sounds; the program's time starts once it runs.

// The output is suspended after this long without a tone (a running output costs the page as
// much as the program does): longer than the longest flight, so a landing tone never waits for
// it. Tones and key-downs resume it.
const kAudioIdleMs = 8000;
// How long a start waits for the output to run. The program's time starts when its sound can
// be heard: a tone played before the output runs is lost (engines start it up to seconds after
// the gesture that made it). An output that does not run by then never will (no device, or
// refused): the program starts silent.
const kAudioWaitMs = 2000;
// How far the output's clock moves before it counts as running: a few of its 128-frame steps.
const kAudioMovedS = 0.05;

const audioNote = document.getElementById('audio-note');

let audio = null;  // {context, output}: output is an analyser in front of the speakers
let audioIdle = 0;

function StartAudio(silent) {
  // Made (or resumed) inside the key or click that starts the program: browsers start audio
  // only from a user gesture.
  try {
    if (!audio) audio = NewAudio();
    if (!audio) return;
    audio.source = null;  // the last run's, if it stopped on an error
    if (silent) {
      // Made now (a gesture allows it) but kept still until a tone comes: sound is off.
      clearTimeout(audioIdle);
      audio.context.suspend().catch(() => {});
    } else {
      WakeAudio();
    }
  } catch (e) {
    audio = null;  // no sound: the program runs silent
  }
}

function NewAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return null;
  const context = new Context();
  const output = context.createAnalyser();
  output.fftSize = 2048;
  output.connect(context.destination);
  const made = {context: context, output: output, source: null};
  // The speaker's samples, pulled from the output's start on, before any tone (some engines,
  // WebKit, lose the first sound of a processor that only starts with it); the running module
  // sets the source (library.js), silence without one. 1024 frames: about 21 ms at 48 kHz, so a
  // tone starts soon after it is asked for.
  const processor = context.createScriptProcessor(1024, 0, 1);
  processor.onaudioprocess = (event) => {
    const out = event.outputBuffer.getChannelData(0);
    if (made.source) {
      made.source(out);
    } else {
      out.fill(0);
    }
  };
  processor.connect(output);
  context.addEventListener('statechange', () => {
    if (context.state === 'running') audioNote.hidden = true;
  });
  return made;
}

// Resolves once the output runs (at once with sound off), or after kAudioWaitMs, when the page
// says the program runs silent. An output that starts later still plays the tones.
function AudioReady(silent) {
  if (silent) return Promise.resolve();
  const context = audio && audio.context;
  const deadline = performance.now() + (context ? kAudioWaitMs : 0);
  let first = null;  // the output's clock when first seen "running"
  return new Promise((resolve) => {
    (function Look() {
      // "running" is said before the device takes samples in some engines (Chromium on
      // PulseAudio: half a second): the output's clock moving is what shows it.
      if (context && context.state === 'running') {
        if (first === null) first = context.currentTime;
        if (context.currentTime - first >= kAudioMovedS) {
          resolve();
          return;
        }
      }
      if (performance.now() >= deadline) {
        audioNote.textContent = 'No sound: the browser did not start its audio output, so ' +
                                'Loftan runs silent.';
        audioNote.hidden = false;
        resolve();
        return;
      }
      setTimeout(Look, 10);
    })();
  });
}

// The output runs from now until kAudioIdleMs after the last tone or key.
function WakeAudio() {
  if (!audio) return;
  // Suspended by us or by the engine (a hidden tab, another device: WebKit's "interrupted"):
  // the program's time goes on, and its sound comes back here.
  const state = audio.context.state;
  if (state === 'suspended' || state === 'interrupted') audio.context.resume().catch(() => {});
  clearTimeout(audioIdle);
  audioIdle = setTimeout(() => {
    audio.context.suspend().catch(() => {});
  }, kAudioIdleMs);
}
