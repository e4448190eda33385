// The web backend's side in the page's script (an emscripten JS library): the canvas, the
// Asyncify sleeps, the speaker's sample pull and the page's records. The page hands its part
// in as Module.loftanPage (see page.js); one instance of the module runs the program once.
mergeInto(LibraryManager.library, {
  $LoftanWeb: {
    page: null,
    context: null,
    image: null,
    wakeUp: null,   // the sleeping program's resume, while it sleeps
    forInput: false,
    timer: 0,
    ended: false,
    processor: null,
    connected: false,

    // Resumes the sleeping program. Called from the page's event handlers and timers only,
    // never with the program's code on the stack.
    wake: function() {
      var wakeUp = LoftanWeb.wakeUp;
      if (!wakeUp) return;
      LoftanWeb.wakeUp = null;
      LoftanWeb.forInput = false;
      clearTimeout(LoftanWeb.timer);
      try {
        wakeUp();
      } catch (e) {
        // The program ending (exit) unwinds through here.
        if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
      }
    },

    // Samples for the page's audio output while a tone sounds or fades out.
    startProcessor: function(audio) {
      // 512 frames: about 11 ms at 48 kHz, so a tone starts soon after it is asked for.
      var processor = audio.context.createScriptProcessor(512, 0, 1);
      var samples = _loftan_web_samples() >> 1;
      processor.onaudioprocess = function(event) {
        var out = event.outputBuffer.getChannelData(0);
        if (LoftanWeb.ended) {
          out.fill(0);
          return;
        }
        var sounding = _loftan_web_render(out.length);
        for (var i = 0; i < out.length; ++i) out[i] = HEAP16[samples + i] / 32768;
        if (!sounding) {
          // Silent: stop pulling samples (and costing the page) until the next tone.
          processor.disconnect();
          LoftanWeb.connected = false;
        }
      };
      LoftanWeb.processor = processor;
    },
  },

  loftan_web_start__deps: ['$LoftanWeb'],
  loftan_web_start: function() {
    var page = Module['loftanPage'];
    LoftanWeb.page = page;
    var names = _loftan_web_key_names();
    var nameBytes = 64;  // kKeyNameBytes
    page.started({
      key: function(key, code, shift, ctrl, alt, altGr) {
        if (LoftanWeb.ended) return 0;
        stringToUTF8(key, names, nameBytes);
        stringToUTF8(code, names + nameBytes, nameBytes);
        var outcome = _loftan_web_key(shift ? 1 : 0, ctrl ? 1 : 0, alt ? 1 : 0, altGr ? 1 : 0);
        if (LoftanWeb.forInput) LoftanWeb.wake();
        return outcome;
      },
    });
  },

  loftan_web_config_size__deps: ['$LoftanWeb'],
  loftan_web_config_size: function() {
    var bytes = LoftanWeb.page.configBytes;
    return bytes ? bytes.length : -1;
  },

  loftan_web_config_copy__deps: ['$LoftanWeb'],
  loftan_web_config_copy: function(ptr) {
    HEAPU8.set(LoftanWeb.page.configBytes, ptr);
  },

  loftan_web_open__deps: ['$LoftanWeb'],
  loftan_web_open: function(rgba, width, height, palette) {
    // Desynchronized: the canvas reaches the screen without a full page frame each time,
    // which halves what a blinking cursor costs.
    var context = LoftanWeb.page.canvas.getContext('2d', {alpha: false, desynchronized: true});
    if (!context) return 0;
    LoftanWeb.context = context;
    LoftanWeb.image = new ImageData(
        new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
    context.putImageData(LoftanWeb.image, 0, 0);
    LoftanWeb.page.opened(LoftanWeb.image, HEAPU32.slice(palette >> 2, (palette >> 2) + 16));
    return 1;
  },

  loftan_web_present__deps: ['$LoftanWeb'],
  loftan_web_present: function(x, y, width, height) {
    LoftanWeb.context.putImageData(LoftanWeb.image, 0, 0, x, y, width, height);
    LoftanWeb.page.presented(x, y, width, height);
  },

  loftan_web_text__deps: ['$LoftanWeb'],
  loftan_web_text: function(bytes, length) {
    LoftanWeb.page.text(HEAPU8.slice(bytes, bytes + length));
  },

  loftan_web_close__deps: ['$LoftanWeb'],
  loftan_web_close: function() {
    var context = LoftanWeb.context;
    if (!context) return;
    context.fillStyle = '#000';
    context.fillRect(0, 0, context.canvas.width, context.canvas.height);
  },

  loftan_web_now: function() {
    return performance.now();
  },

  loftan_web_wait__deps: ['$LoftanWeb'],
  loftan_web_wait: function(ms, forInput) {
    return Asyncify.handleSleep(function(wakeUp) {
      LoftanWeb.wakeUp = wakeUp;
      LoftanWeb.forInput = forInput != 0;
      // Timers count whole milliseconds; the backend sleeps again for what is left.
      if (ms >= 0) LoftanWeb.timer = setTimeout(LoftanWeb.wake, Math.ceil(ms));
    });
  },

  loftan_web_delayed__deps: ['$LoftanWeb'],
  loftan_web_delayed: function(ms, start, end) {
    LoftanWeb.page.delayed(ms, start, end);
  },

  loftan_web_audio_rate__deps: ['$LoftanWeb'],
  loftan_web_audio_rate: function() {
    var audio = LoftanWeb.page.audio;
    return audio ? audio.context.sampleRate : 0;
  },

  loftan_web_tone__deps: ['$LoftanWeb'],
  loftan_web_tone: function(divisor) {
    var page = LoftanWeb.page;
    page.tone(divisor >>> 0);
    var audio = page.audio;
    if (!audio || divisor == 0) return;  // a tone that stops fades out, then disconnects
    if (!LoftanWeb.processor) LoftanWeb.startProcessor(audio);
    if (!LoftanWeb.connected) {
      LoftanWeb.processor.connect(audio.output);
      LoftanWeb.connected = true;
    }
  },

  loftan_web_asking__deps: ['$LoftanWeb'],
  loftan_web_asking: function(keys) {
    LoftanWeb.page.asking(keys >>> 0);
  },

  loftan_web_finish__deps: ['$LoftanWeb'],
  loftan_web_finish: function(status) {
    LoftanWeb.ended = true;
    clearTimeout(LoftanWeb.timer);
    if (LoftanWeb.processor) {
      LoftanWeb.processor.disconnect();
      LoftanWeb.processor.onaudioprocess = null;
      LoftanWeb.connected = false;
    }
    LoftanWeb.page.finished(status);
  },
});
