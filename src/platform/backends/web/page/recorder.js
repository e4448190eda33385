// The page's animation recorder, by the rules of loftan-headless's --gif recorder: each change
// of the picture becomes a frame of only the rectangle that differs from what a player already
// shows, kept until the next change; delays are whole centiseconds since the start, so they add
// up to the time elapsed; a frame shorter than 2 cs is merged into the next; a still picture
// longer than 65535 cs is continued by one-pixel frames. Encoded by omggif's GifWriter.
'use strict';
class LoftanRecorder {
  // start_ms: the page's clock; pixels: the screen's 640 x 480 palette indices (copied);
  // palette: 16 colours as 0xRRGGBB.
  constructor(startMs, pixels, palette) {
    this.width = 640;
    this.height = 480;
    this.startMs = startMs;
    this.palette = palette;
    this.open = Uint8Array.from(pixels);
    this.shown = new Uint8Array(pixels.length);
    this.dirty = {x0: 0, y0: 0, x1: this.width, y1: this.height};
    this.openCs = 0;
    this.nothingWritten = true;
    this.frames = [];  // {rect, pixels (the rect's indices), delay}
  }

  static Empty(r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

  static Union(a, b) {
    if (LoftanRecorder.Empty(a)) return b;
    if (LoftanRecorder.Empty(b)) return a;
    return {x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1),
            y1: Math.max(a.y1, b.y1)};
  }

  Centiseconds(ms) {
    return ms > this.startMs ? Math.floor((Math.floor(ms) - Math.floor(this.startMs)) / 10) : 0;
  }

  // The smallest rectangle inside area holding every pixel where a and b differ.
  DifferingRect(a, b, area) {
    const w = this.width;
    let x0 = area.x1, y0 = area.y1, x1 = area.x0, y1 = area.y0;
    for (let y = area.y0; y < area.y1; ++y) {
      const row = y * w;
      for (let x = area.x0; x < area.x1; ++x) {
        if (a[row + x] !== b[row + x]) {
          if (x < x0) x0 = x;
          if (x + 1 > x1) x1 = x + 1;
          if (y < y0) y0 = y;
          y1 = y + 1;
        }
      }
    }
    return x0 < x1 ? {x0: x0, y0: y0, x1: x1, y1: y1} : {x0: 0, y0: 0, x1: 0, y1: 0};
  }

  Copy(from, to, r) {
    for (let y = r.y0; y < r.y1; ++y) {
      to.set(from.subarray(y * this.width + r.x0, y * this.width + r.x1), y * this.width + r.x0);
    }
  }

  Put(rect, delay) {
    const pixels = new Uint8Array((rect.x1 - rect.x0) * (rect.y1 - rect.y0));
    let at = 0;
    for (let y = rect.y0; y < rect.y1; ++y) {
      pixels.set(this.open.subarray(y * this.width + rect.x0, y * this.width + rect.x1), at);
      at += rect.x1 - rect.x0;
    }
    this.frames.push({rect: rect, pixels: pixels, delay: delay});
  }

  // The program's picture changed inside written (a rectangle) at timeMs.
  Observe(timeMs, pixels, written) {
    const changed = this.DifferingRect(pixels, this.open, written);
    if (LoftanRecorder.Empty(changed)) return;
    const nowCs = this.Centiseconds(timeMs);
    if (nowCs >= this.openCs + 2) {
      this.EmitOpenFrame(nowCs - this.openCs);
      this.openCs = nowCs;
    }
    this.Copy(pixels, this.open, changed);
    this.dirty = LoftanRecorder.Union(this.dirty, changed);
  }

  EmitOpenFrame(delayCs) {
    const kTimeOnly = {x0: 0, y0: 0, x1: 1, y1: 1};
    let rect = this.nothingWritten ? {x0: 0, y0: 0, x1: this.width, y1: this.height}
                                   : this.DifferingRect(this.open, this.shown, this.dirty);
    if (LoftanRecorder.Empty(rect)) rect = kTimeOnly;
    const first = Math.min(delayCs, 65535);
    this.Put(rect, first);
    for (let left = delayCs - first; left > 0;) {
      const part = Math.min(left, 65535);
      this.Put(kTimeOnly, part);
      left -= part;
    }
    this.Copy(this.open, this.shown, rect);
    this.dirty = {x0: 0, y0: 0, x1: 0, y1: 0};
    this.nothingWritten = false;
  }

  // The animation up to endMs as the bytes of a GIF that plays for ever; the recorder takes no
  // more pictures.
  Finish(endMs) {
    const endCs = Math.max(this.Centiseconds(endMs), this.openCs);
    this.EmitOpenFrame(endCs - this.openCs);
    let size = 1024;
    for (const frame of this.frames) size += 64 + 2 * frame.pixels.length;
    const bytes = new Uint8Array(size);
    const writer = new GifWriter(bytes, this.width, this.height,
                                 {palette: this.palette, loop: 0});
    for (const frame of this.frames) {
      const r = frame.rect;
      writer.addFrame(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, frame.pixels,
                      {delay: frame.delay, disposal: 1});
    }
    const length = writer.end();
    this.frames = [];
    return bytes.slice(0, length);
  }
}
