// Saving the picture (the canvas as PNG) and the animation (the program's own recorder, as
// loftan-headless --gif's).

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
  Download(new Blob([saved.bytes], {type: 'image/gif'}), 'loftan.gif');
});
