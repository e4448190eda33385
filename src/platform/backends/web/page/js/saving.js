// Saving the picture (the canvas as PNG) and the animation (the program's own recorder, as
// loftan-headless --gif's), which keeps at most kAnimationCapMb MB.

// The animation to save holds at most this much: past it the oldest shots are dropped, so a
// long session cannot fill the page's memory (about 200 KB a long flight).
const kAnimationCapMb = 16;
let animationCap = kAnimationCapMb * 1024 * 1024;

const saveStatus = document.getElementById('save-status');

function ShowSaveStatus(text) {
  saveStatus.textContent = text;
  saveStatus.hidden = text === '';
}

// The recorder dropped the oldest shots: the animation saved next starts at shot.
function AnimationFrom(shot) {
  ShowSaveStatus(T('animationFrom', {shot: shot, mb: animationCap / (1024 * 1024)}));
}

// A phone or tablet keeps a file through its share sheet (iOS has no downloads folder for a
// page's file); elsewhere the file downloads.
function Download(blob, name) {
  window.loftan.lastSaved = {name: name, blob: blob};
  const file = new File([blob], name, {type: blob.type});
  if (touchFirst && navigator.canShare && navigator.canShare({files: [file]})) {
    navigator.share({files: [file]}).catch((e) => {
      if (e.name !== 'AbortError') DownloadLink(blob, name);  // not the pupil's own cancel
    });
    return;
  }
  DownloadLink(blob, name);
}

// An engine that does not download a page's file opens it where its link points. A new tab is
// no way out: WPE's cog opens a link's new tab in the running page. So the link points at the
// page's own frame under the tools, which then shows with a line on how to keep the file.
const savedView = document.getElementById('saved-view');
const savedFrame = document.getElementById('saved-file');
// The last file's address, kept while the frame may show it (the pupil saves it from there).
let savedUrl = null;

function DownloadLink(blob, name) {
  if (savedUrl) URL.revokeObjectURL(savedUrl);
  savedUrl = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = savedUrl;
  link.download = name;
  link.target = savedFrame.name;
  document.body.append(link);
  link.click();
  link.remove();
}

savedFrame.addEventListener('load', () => {
  // The frame's first, empty document loads too.
  let shown = '';
  try {
    shown = savedFrame.contentWindow.location.href;
  } catch (e) {
    // not the page's own document: not a saved file
  }
  if (shown.startsWith('blob:')) savedView.hidden = false;
});

document.getElementById('saved-close').addEventListener('click', () => {
  savedView.hidden = true;
  canvas.focus();
});

document.getElementById('save-picture').addEventListener('click', () => {
  canvas.toBlob((blob) => {
    if (blob) Download(blob, 'loftan.png');
  }, 'image/png');
  canvas.focus();
});

document.getElementById('save-animation').addEventListener('click', () => {
  canvas.focus();
  // The next animation starts where this one ends.
  const saved = run && run.api ? run.api.saveAnimation() : null;
  if (!saved) return;
  if (saved.error) {
    ConsoleLine(T('consoleSaveAnimation', {error: saved.error}));
    return;
  }
  const percent = Math.round(Number(document.getElementById('animation-speed').value) * 100);
  Tell('gifSaved', saved.start, saved.end, percent);
  ShowSaveStatus('');
  Download(new Blob([SlowedGif(saved.bytes, percent)], {type: 'image/gif'}), 'loftan.gif');
});

// Slow motion as loftan-headless --gif-speed makes it: the file's clock stretched by
// 100 / percent, each frame starting at its stretched time rounded down to a hundredth, so the
// delays never drift. The recorder's file is rewritten in place of its delays only. A delay holds
// at most 65535 hundredths: a still picture longer than that once slowed is cut to it.
function SlowedGif(bytes, percent) {
  if (percent >= 100) return bytes;
  const out = bytes.slice();
  const skipBlocks = (at) => {
    while (out[at] !== 0) at += out[at] + 1;
    return at + 1;
  };
  const tableBytes = (packed) => (packed & 0x80) ? 3 << ((packed & 7) + 1) : 0;
  let at = 13 + tableBytes(out[10]);  // the header, the screen descriptor and its colours
  let startCs = 0;
  let slowedCs = 0;
  while (at < out.length && out[at] !== 0x3B) {
    if (out[at] === 0x21 && out[at + 1] === 0xF9) {
      startCs += out[at + 4] | out[at + 5] << 8;
      const end = Math.floor(startCs * 100 / percent);
      const delay = Math.min(end - slowedCs, 65535);
      slowedCs = end;  // past a cut, the next frame starts on time
      out[at + 4] = delay & 0xFF;
      out[at + 5] = delay >> 8;
      at = skipBlocks(at + 2);
    } else if (out[at] === 0x21) {
      at = skipBlocks(at + 2);
    } else if (out[at] === 0x2C) {
      at += 10 + tableBytes(out[at + 9]) + 1;  // the descriptor, its colours, the code size
      at = skipBlocks(at);
    } else {
      break;  // not the recorder's file: left as far as it was read
    }
  }
  return out;
}
