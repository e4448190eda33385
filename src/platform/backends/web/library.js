// The web backend's side in the page's script (an emscripten JS library): the canvas, the
// Asyncify sleeps, the speaker's sample pull, the GIF writer behind the backend's recorder
// (omggif's GifWriter, loaded by the page) and the page's records. The page hands its part
// in as Module.loftanPage (see page/js/start.js); one instance of the module runs the program once.
mergeInto(LibraryManager.library, {
  $LoftanWeb: {
    page: null,
    context: null,
    image: null,
    wakeUp: null,   // the sleeping program's resume, while it sleeps
    forInput: false,
    timer: 0,
    ended: false,
    gifs: {},        // GIF files being written, by number: {writer, scratch, indices, chunks}
    nextGif: 1,
    gifEnded: null,  // the bytes of the last GIF ended
    saved: [],       // animations handed over: {bytes, start, end} or {error}

    // The most an omggif frame of pixels can take: LZW codes of at most 12 bits for each pixel,
    // with the sub-block lengths, the frame's headers and the file's own.
    gifBound: function(pixels) {
      return 2 * pixels + 1024;
    },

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

    // The speaker's samples for the page's audio output where it pulls them on the page's own
    // thread (page/js/audio.js, PullNode); the audio worklet renders the tones itself.
    speak: function(audio) {
      var samples = _loftan_web_samples() >> 1;
      audio.source = function(out) {
        if (LoftanWeb.ended) {
          out.fill(0);
          return;
        }
        _loftan_web_render(out.length);
        for (var i = 0; i < out.length; ++i) out[i] = HEAP16[samples + i] / 32768;
      };
    },
  },

  loftan_web_start__deps: ['$LoftanWeb'],
  loftan_web_start: function() {
    var page = Module['loftanPage'];
    LoftanWeb.page = page;
    if (page.audio) LoftanWeb.speak(page.audio);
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
      // One byte for the keyboard buffer as it is, as loftan-headless --type gives it.
      type: function(byte) {
        if (LoftanWeb.ended) return;
        _loftan_web_type(byte);
        if (LoftanWeb.forInput) LoftanWeb.wake();
      },
      // The animation to save: {bytes, start, end} on the page's clock, {error}, or null before
      // the first picture. After the end: the run up to its end, then its still last picture.
      saveAnimation: function() {
        var saved = LoftanWeb.saved;
        if (LoftanWeb.ended) return saved.length > 1 ? saved.shift() : (saved[0] || null);
        LoftanWeb.saved = [];
        _loftan_web_save_animation();
        return LoftanWeb.saved.shift() || null;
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
  loftan_web_open: function(rgba, width, height) {
    // Desynchronized: the canvas reaches the screen without a full page frame each time,
    // which halves what a blinking cursor costs.
    var context = LoftanWeb.page.canvas.getContext('2d', {alpha: false, desynchronized: true});
    if (!context) return 0;
    LoftanWeb.context = context;
    LoftanWeb.image = new ImageData(
        new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
    context.putImageData(LoftanWeb.image, 0, 0);
    LoftanWeb.page.opened();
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

  loftan_web_key_read__deps: ['$LoftanWeb'],
  loftan_web_key_read: function(code) {
    LoftanWeb.page.keyRead(code);
  },

  loftan_web_close__deps: ['$LoftanWeb'],
  loftan_web_close: function() {
    var context = LoftanWeb.context;
    if (!context) return;
    LoftanWeb.page.closing();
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
  },

  loftan_web_asking__deps: ['$LoftanWeb'],
  loftan_web_asking: function(keys) {
    LoftanWeb.page.asking(keys >>> 0);
  },

  loftan_web_shot__deps: ['$LoftanWeb'],
  loftan_web_shot: function(shot, velocity, angle, ending, circles, landsFrom, landsTo, peakY,
                            chartLandsM, chartPeakM, rangeCm, peakCm, timeCs) {
    // The texts as code page 437 bytes, as text() gives them.
    var bytes = function(ptr) {
      var end = ptr;
      while (HEAPU8[end]) ++end;
      return HEAPU8.slice(ptr, end);
    };
    var known = function(value) { return isNaN(value) ? null : value; };
    LoftanWeb.page.shot({
      shot: shot, velocity: bytes(velocity), angle: bytes(angle), ending: UTF8ToString(ending),
      circles: circles, landsFrom: known(landsFrom), landsTo: known(landsTo), peakY: peakY,
      chartLands: known(chartLandsM), chartPeak: known(chartPeakM),
      textbook: isNaN(rangeCm) ? null : {rangeCm: rangeCm, peakCm: peakCm, timeCs: timeCs},
    });
  },

  loftan_web_gif_open__deps: ['$LoftanWeb'],
  loftan_web_gif_open: function(width, height, loop, palette, count) {
    try {
      var colours = Array.from(HEAPU32.subarray(palette >> 2, (palette >> 2) + count));
      // Frames are encoded one by one into the scratch buffer and kept as compressed pieces.
      var scratch = new Uint8Array(LoftanWeb.gifBound(width * height));
      var options = {palette: colours};
      if (loop) options.loop = 0;  // the NETSCAPE2.0 block: for ever
      var writer = new GifWriter(scratch, width, height, options);
      var number = LoftanWeb.nextGif++;
      LoftanWeb.gifs[number] = {
        writer: writer, scratch: scratch, indices: new Uint8Array(width * height),
        chunks: [scratch.slice(0, writer.getOutputBufferPosition())],
      };
      LoftanWeb.gifs[number].bytes = LoftanWeb.gifs[number].chunks[0].length;
      return number;
    } catch (e) {
      return 0;
    }
  },

  loftan_web_gif_frame__deps: ['$LoftanWeb'],
  loftan_web_gif_frame: function(number, x, y, width, height, pixels, stride, delay) {
    var file = LoftanWeb.gifs[number];
    if (!file) return 0;
    try {
      var indices = file.indices.subarray(0, width * height);
      for (var row = 0; row < height; ++row) {
        var from = pixels + row * stride;
        indices.set(HEAPU8.subarray(from, from + width), row * width);
      }
      file.writer.setOutputBufferPosition(0);
      // Disposal 1: the frame stays in place, the next one is drawn over it.
      var end = file.writer.addFrame(x, y, width, height, indices, {delay: delay, disposal: 1});
      file.chunks.push(file.scratch.slice(0, end));
      file.bytes += end;
      return 1;
    } catch (e) {
      return 0;
    }
  },

  loftan_web_gif_end__deps: ['$LoftanWeb'],
  loftan_web_gif_end: function(number) {
    var file = LoftanWeb.gifs[number];
    if (!file) return 0;
    try {
      file.writer.setOutputBufferPosition(0);
      file.chunks.push(file.scratch.slice(0, file.writer.end()));
      var size = 0;
      for (var i = 0; i < file.chunks.length; ++i) size += file.chunks[i].length;
      var bytes = new Uint8Array(size);
      for (var i = 0, at = 0; i < file.chunks.length; at += file.chunks[i].length, ++i) {
        bytes.set(file.chunks[i], at);
      }
      LoftanWeb.gifEnded = bytes;
      file.chunks = [];
      return 1;
    } catch (e) {
      return 0;
    }
  },

  loftan_web_gif_drop__deps: ['$LoftanWeb'],
  loftan_web_gif_drop: function(number) {
    delete LoftanWeb.gifs[number];
  },

  loftan_web_gif_bytes_oldest__deps: ['$LoftanWeb'],
  loftan_web_gif_bytes_oldest: function() {
    var numbers = Object.keys(LoftanWeb.gifs).map(Number);
    return numbers.length ? LoftanWeb.gifs[Math.min.apply(null, numbers)].bytes : 0;
  },

  loftan_web_animation_cap__deps: ['$LoftanWeb'],
  loftan_web_animation_cap: function() {
    return LoftanWeb.page.animationCap;
  },

  loftan_web_animation_from__deps: ['$LoftanWeb'],
  loftan_web_animation_from: function(shot) {
    LoftanWeb.page.animationFrom(shot);
  },

  loftan_web_animation__deps: ['$LoftanWeb'],
  loftan_web_animation: function(start, end, error) {
    LoftanWeb.saved.push(error ? {error: UTF8ToString(error)}
                               : {bytes: LoftanWeb.gifEnded, start: start, end: end});
    LoftanWeb.gifEnded = null;
  },

  loftan_web_diagnosis_in__deps: ['$LoftanWeb'],
  loftan_web_diagnosis_in: function(code, codeLength, diagnosis, length) {
    LoftanWeb.diagnoses = LoftanWeb.diagnoses || {};
    LoftanWeb.diagnoses[UTF8ToString(code, codeLength)] =
        length > 0 ? UTF8ToString(diagnosis, length) : '';
  },

  loftan_web_finish__deps: ['$LoftanWeb'],
  // The page gets the diagnosis of a refused loftan.ini (empty when there is none) beside the
  // status, for its end line: in the module's language and in every language by code.
  loftan_web_finish: function(status, diagnosis, length) {
    LoftanWeb.ended = true;
    clearTimeout(LoftanWeb.timer);
    var audio = LoftanWeb.page.audio;
    if (audio) audio.source = null;
    LoftanWeb.page.finished(status, length > 0 ? UTF8ToString(diagnosis, length) : '',
                            LoftanWeb.diagnoses || {});
  },
});
