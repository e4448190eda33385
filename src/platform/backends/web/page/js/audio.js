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

let audio = null;  // {context, output, node, port, source}: output is an analyser in front of
                   // the speakers
let audioIdle = 0;

function StartAudio(silent) {
  // Made (or resumed) inside the key or click that starts the program: browsers start audio
  // only from a user gesture.
  try {
    if (!audio) audio = NewAudio();
    if (!audio) return;
    Hush();  // the last run's tone, if it stopped on an error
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
  // node: what sounds the tones, once in place; port: the worklet's, where it is the worklet.
  const made = {context: context, output: output, source: null, node: null, port: null};
  ToneNode(made);
  context.addEventListener('statechange', () => {
    if (context.state === 'running') audioNote.hidden = true;
  });
  return made;
}

// The module's tone generator on its own (tone/tone_module.cpp), as bytes.
const kToneModule = "@TONE_MODULE@";

// The tones are rendered on the audio thread, by a worklet running the program's own tone
// generator (its small module, instantiated there), so no hold-up of the page's thread can cut
// them. The node pulls from the output's start on, before any tone (some engines, WebKit, lose
// the first sound of a node that only starts with it). Where there is no AudioWorklet (it needs
// a secure context: a page on a plain http:// school server has none) or it does not start,
// PullNode plays them from the page's thread instead.
function ToneNode(made) {
  const context = made.context;
  if (!context.audioWorklet || typeof AudioWorkletNode !== 'function') {
    PullNode(made);
    return;
  }
  // Its source in the address itself: the single file opened from disk has no file beside it
  // to load, and may not load a Blob's address (Chromium).
  const url = 'data:text/javascript,' + encodeURIComponent('(' + ToneWorklet + ')();');
  context.audioWorklet.addModule(url).then(() => {
    if (made.node) return;  // too late: the page's thread plays the tones
    const bytes = Uint8Array.from(kToneModule, (c) => c.charCodeAt(0));
    const node = new AudioWorkletNode(context, 'loftan-tone', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
      processorOptions: {module: bytes},
    });
    node.port.onmessage = (event) => {
      if (made.node) {
        if (made.node !== node) node.disconnect();
      } else if (event.data === 'ready') {
        made.node = node;
        made.port = node.port;
      } else {
        node.disconnect();
        PullNode(made);
      }
    };
    node.connect(made.output);
  }).catch(() => {
    if (!made.node) PullNode(made);
  });
}

// The worklet's script, given to the audio thread as its source text: it sees nothing else of
// the page. Messages are the tone's divisors (0: silence), taken at the next render quantum.
function ToneWorklet() {
  class ToneProcessor extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.tone = null;
      try {
        const instance = new WebAssembly.Instance(
            new WebAssembly.Module(options.processorOptions.module), {});
        const tone = instance.exports;
        tone._initialize();
        tone.loftan_tone_start(sampleRate);
        this.max = tone.loftan_tone_max_samples();
        this.samples = new Int16Array(tone.memory.buffer, tone.loftan_tone_samples(), this.max);
        this.tone = tone;
        this.port.onmessage = (event) => tone.loftan_tone_set(event.data >>> 0);
        this.port.postMessage('ready');
      } catch (e) {
        this.port.postMessage('failed: ' + e);
      }
    }

    process(inputs, outputs) {
      const out = outputs[0][0];
      if (!this.tone || !out) return true;
      for (let at = 0; at < out.length; at += this.max) {
        const count = Math.min(this.max, out.length - at);
        this.tone.loftan_tone_render(count);
        for (let i = 0; i < count; ++i) out[at + i] = this.samples[i] / 32768;
      }
      return true;
    }
  }
  registerProcessor('loftan-tone', ToneProcessor);
}

// The tones from the page's own thread: a ScriptProcessor pulls the module's samples (the
// running module sets the source, library.js; silence without one). 1024 frames: about 21 ms at
// 48 kHz, so a tone starts soon after it is asked for.
function PullNode(made) {
  const processor = made.context.createScriptProcessor(1024, 0, 1);
  processor.onaudioprocess = (event) => {
    const out = event.outputBuffer.getChannelData(0);
    if (made.source) {
      made.source(out);
    } else {
      out.fill(0);
    }
  };
  processor.connect(made.output);
  made.node = processor;
  made.port = null;
}

// The program's tone (its divisor; 0 is silence): for the worklet, which renders it; the page's
// thread renders the module's own. The worklet gets the divisor the program left when its turn
// of the page's thread ends, as the page's thread itself renders only between turns: the
// program's nosound then sound of one pitch (its start-up tone's two halves) is one tone, not a
// silence of one render quantum that fades it out and starts it again.
let toneAsked = null;

function SoundTone(divisor) {
  if (!audio || !audio.port) return;
  if (toneAsked === null) {
    queueMicrotask(() => {
      if (audio && audio.port) audio.port.postMessage(toneAsked);
      toneAsked = null;
    });
  }
  toneAsked = divisor;
}

// Silence, at a run's end or before a run.
function Hush() {
  if (!audio) return;
  audio.source = null;
  SoundTone(0);
}

// Resolves once the output runs and its tone node is in place (at once with sound off), or
// after kAudioWaitMs: then the page's thread plays the tones if the worklet is not in place yet,
// and the page says the program runs silent if the output does not run. An output that starts
// later still plays the tones.
function AudioReady(silent) {
  if (silent) return Promise.resolve();
  const context = audio && audio.context;
  const deadline = performance.now() + (context ? kAudioWaitMs : 0);
  let first = null;  // the output's clock when first seen "running"
  return new Promise((resolve) => {
    (function Look() {
      // "running" is said before the device takes samples in some engines (Chromium on
      // PulseAudio: half a second): the output's clock moving is what shows it.
      let moved = false;
      if (context && context.state === 'running') {
        if (first === null) first = context.currentTime;
        moved = context.currentTime - first >= kAudioMovedS;
      }
      if (moved && audio.node) {
        resolve();
        return;
      }
      if (performance.now() >= deadline) {
        if (audio && !audio.node) PullNode(audio);
        if (!moved) {
          audioNote.textContent = T('noSound');
          audioNote.hidden = false;
        }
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
