// The picture's place: the largest 4:3 rectangle in the picture box, centred, in whole screen
// pixels (the rule of the desktop window's fit); and full screen.

const picture = document.getElementById('picture');
const canvas = document.getElementById('screen');

function Layout() {
  const scale = window.devicePixelRatio || 1;
  const width = Math.floor(picture.clientWidth * scale);
  const height = Math.floor(picture.clientHeight * scale);
  let shownWidth = width;
  let shownHeight = Math.floor(width * 3 / 4);
  if (width * 3 >= height * 4) {
    shownHeight = height;
    shownWidth = Math.floor(height * 4 / 3);
  }
  // The last picture of a run that ended lies exactly where the picture was.
  for (const shown of [canvas, lastPicture]) {
    shown.style.width = shownWidth / scale + 'px';
    shown.style.height = shownHeight / scale + 'px';
    shown.style.left = Math.floor((width - shownWidth) / 2) / scale + 'px';
    shown.style.top = Math.floor((height - shownHeight) / 2) / scale + 'px';
  }
}

new ResizeObserver(Layout).observe(picture);
window.addEventListener('resize', Layout);

function ToggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (picture.requestFullscreen) {
    picture.requestFullscreen().catch(() => {});
  }
  canvas.focus();
}

document.getElementById('fullscreen').addEventListener('click', ToggleFullScreen);
