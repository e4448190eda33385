// Keys: key-downs from the keyboard and the on-screen keys, to the program while it runs and
// the picture has the focus, and otherwise the key that starts (or runs again) the program.
// The way out of the picture is Ctrl+. (the period key), which the program never receives.

// What the module's key function returns (web::KeyOutcome).
const kKeyIgnored = 0;
const kKeyToggleFullScreen = 2;
const kModifiers = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock'];

const pad = document.getElementById('pad');
const keysToggle = document.getElementById('keys-toggle');
const tools = document.getElementById('tools');
const touchFirst = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;

let altRightDown = false;
let keyTyped = false;  // a key-down has come from a keyboard

// A character as a key-down: letters and digits with the code of their key.
function CharacterKey(ch) {
  let code = '';
  if (/[0-9]/.test(ch)) code = 'Digit' + ch;
  if (/[A-Za-z]/.test(ch)) code = 'Key' + ch.toUpperCase();
  return [ch, code, /[A-Z]/.test(ch), false, false, false];
}

function InForm(target) {
  return target instanceof HTMLElement &&
      ['INPUT', 'TEXTAREA', 'SELECT', 'BUTTON'].includes(target.tagName);
}

// One key-down, from the keyboard or the on-screen keys: [key, code, shift, ctrl, alt, altGr].
// True when the page took it (the browser must not act on it too).
function KeyDown(key, repeat) {
  const [name, , , ctrl, alt] = key;
  if (state === 'running') return ProgramKey(key, repeat);
  if (kModifiers.includes(name)) return false;
  if (state === 'loading') {
    run.early.push(key);
    return true;
  }
  if (state === 'ready') {
    // A key that types a character is the program's first key as well; Enter, Escape and
    // keys that type nothing only start it.
    const character = [...name].length === 1 && !ctrl && !alt;
    Start(character ? key : null);
    return true;
  }
  if (state === 'ended' && name === 'Enter') {
    if (!repeat) Start(null);
    return true;
  }
  return false;
}

function ProgramKey(key, repeat) {
  if (!run.silent) WakeAudio();  // ready for the tone the key may bring
  const outcome = run.api.key(...key);
  if (outcome === kKeyToggleFullScreen && !repeat) ToggleFullScreen();
  // Only a key the program did not take can be the way out: it never receives it.
  if (outcome === kKeyIgnored && WayOut(key)) {
    LeavePicture();
    return true;
  }
  return outcome !== kKeyIgnored;
}

// Ctrl+. : the period key's place, or a period typed elsewhere on the layout.
function WayOut(key) {
  const [name, code, , ctrl, alt] = key;
  return ctrl && !alt && (code === 'Period' || name === '.');
}

function LeavePicture() {
  tools.querySelector('button').focus();
  Say(T('sayTools'));
}

// While the program runs, keys are its own only where the picture has the focus: elsewhere the
// page scrolls and moves on as any page does.
function ForTheProgram(target) {
  return state !== 'running' || target === canvas || picture.contains(target);
}

document.addEventListener('keydown', (event) => {
  if (event.code === 'AltRight') altRightDown = true;
  if (InForm(event.target) || event.isComposing || !ForTheProgram(event.target)) return;
  keyTyped = true;
  // Right Alt is AltGr on most layouts: characters, never Alt+key codes.
  const altGr = altRightDown || event.getModifierState('AltGraph');
  const key = [event.key, event.code, event.shiftKey, event.ctrlKey, event.altKey && !altGr,
               altGr];
  if (KeyDown(key, event.repeat)) event.preventDefault();
});
document.addEventListener('keyup', (event) => {
  if (event.code === 'AltRight') altRightDown = false;
});
window.addEventListener('blur', () => {
  altRightDown = false;
});
picture.addEventListener('click', () => {
  if (state === 'ready' || state === 'ended') Start(null);
  canvas.focus();
});

// ---- the on-screen keys

// A button's data-key (--type notation) as the key-down a keyboard gives for it.
function PadKey(notation) {
  const named = {'\\r': ['Enter', 'Enter'], '\\e': ['Escape', 'Escape'],
                 '.': ['.', 'Period'], '-': ['-', 'Minus'], '+': ['+', 'Equal', true]};
  if (named[notation]) {
    const [key, code, shift] = named[notation];
    return [key, code, shift === true, false, false, false];
  }
  return CharacterKey(notation);
}

function ShowKeypad(on) {
  pad.hidden = !on;
  keysToggle.setAttribute('aria-pressed', on ? 'true' : 'false');
  Layout();
}

function Press(button) {
  button.classList.add('pressed');
  setTimeout(() => button.classList.remove('pressed'), 120);
  KeyDown(PadKey(button.dataset.key), false);
}

for (const button of pad.querySelectorAll('button[data-key]')) {
  // The press counts on the pointer going down (a touch's emulated mouse events and click
  // that follow type nothing), or as a click from the keyboard (detail 0).
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault();  // the canvas keeps the focus, and no emulated mouse events
    Press(button);
  });
  button.addEventListener('click', (event) => {
    if (event.detail === 0) Press(button);
  });
  button.addEventListener('contextmenu', (event) => event.preventDefault());
}
keysToggle.addEventListener('click', () => {
  ShowKeypad(pad.hidden);
  canvas.focus();  // keys typed next are the program's, not the button's
});
document.addEventListener('touchstart', () => {
  if (!keyTyped && pad.hidden && !pad.dataset.shownOnce) {
    pad.dataset.shownOnce = 'yes';
    ShowKeypad(true);
  }
}, {passive: true});
