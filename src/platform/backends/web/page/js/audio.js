// The audio output the program's tones play through: made inside the gesture that starts the
// program, and suspended while no tone sounds.

// The output is suspended after this long without a tone (a running output costs the page as
// much as the program does): longer than the longest flight, so a landing tone never waits for
// it. Tones and key-downs resume it.
const kAudioIdleMs = 8000;

let audio = null;  // {context, output}: output is an analyser in front of the speakers
let audioIdle = 0;

function StartAudio(silent) {
  // Made (or resumed) inside the key or click that starts the program: browsers start audio
  // only from a user gesture.
  try {
    if (!audio) audio = NewAudio();
    if (!audio) return;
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
  return {context: context, output: output};
}

// The output runs from now until kAudioIdleMs after the last tone or key.
function WakeAudio() {
  if (!audio) return;
  if (audio.context.state === 'suspended') audio.context.resume().catch(() => {});
  clearTimeout(audioIdle);
  audioIdle = setTimeout(() => {
    audio.context.suspend().catch(() => {});
  }, kAudioIdleMs);
}
