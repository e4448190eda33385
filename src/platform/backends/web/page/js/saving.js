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

function Download(blob, name) {
  window.loftan.lastSaved = {name: name, blob: blob};
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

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
    ConsoleLine('Save animation: ' + saved.error);
    return;
  }
  Tell('gifSaved', saved.start, saved.end);
  ShowSaveStatus('');
  Download(new Blob([saved.bytes], {type: 'image/gif'}), 'loftan.gif');
});
