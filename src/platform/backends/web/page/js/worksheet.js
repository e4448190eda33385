// The worksheet: every shot of this page's session (the program's own summary of it, as the
// CSV's summary rows hold it, and a small picture of the screen when it ended), printed as "predict,
// then shoot" sheets: ten shots to an A4 page, a pupils' version without the answers and a
// teacher's version with them.

const kWorksheetShotsPerPage = 10;
// Enough for any lesson; each keeps a picture of a few kilobytes.
const kWorksheetMaxShots = 200;
const kWorksheetPicture = {width: 160, height: 120};
const worksheetShots = [];

function KeepShot(result) {
  if (worksheetShots.length >= kWorksheetMaxShots) return;
  const small = document.createElement('canvas');
  small.width = kWorksheetPicture.width;
  small.height = kWorksheetPicture.height;
  small.getContext('2d').drawImage(canvas, 0, 0, small.width, small.height);
  worksheetShots.push({velocity: Glyphs(result.velocity), angle: Glyphs(result.angle),
                       result: result, picture: small.toDataURL('image/png')});
}

// The cells of one shot: the pupils' columns stay empty; the answers are in spans of the class
// "answer", which the pupils' version hides (so they are not in its printed text either).
function WorksheetRow(doc, number, shot) {
  const r = shot.result;
  const row = doc.createElement('tr');
  const cell = (text, answer) => {
    const td = doc.createElement('td');
    const content = answer ? doc.createElement('span') : td;
    content.textContent = text;
    if (answer) {
      content.className = 'answer';
      td.append(content);
    }
    row.append(td);
    return content;
  };
  cell(String(number));
  cell(shot.velocity);
  cell(shot.angle + '°');
  cell('');
  cell('');
  const textbook = r.textbook ? TextbookValues(r.textbook) : null;
  cell(textbook ? textbook.range : '—', true);
  cell(textbook ? textbook.peak : '—', true);
  const lands = {landing: () => T('sheetLands', {from: r.landsFrom, to: r.landsTo}),
                 top: () => T('sheetTop', {from: r.landsFrom, to: r.landsTo}),
                 'right edge': () => T('sheetRightEdge')};
  cell((lands[r.ending] || (() => T('sheetInFlight')))(), true);
  cell(String(r.peakY), true);
  cell(T('sheetChart', {lands: r.chartLands === null ? '—' : r.chartLands,
                        peak: r.chartPeak === null ? '—' : r.chartPeak}), true);
  const picture = doc.createElement('img');
  picture.src = shot.picture;
  picture.alt = T('sheetPictureAlt', {shot: number});
  cell('', true).append(picture);
  return row;
}

const kWorksheetStyle = `
@page { size: A4; margin: 10mm; }
body { font: 10pt sans-serif; color: #000; background: #fff; margin: 0; }
h1 { font-size: 14pt; margin: 0 0 2mm; }
p { margin: 0 0 2mm; }
.sheet { break-after: page; }
.sheet:last-child { break-after: auto; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 0.3mm solid #000; padding: 0.5mm 1mm; text-align: center; }
th { font-size: 8pt; }
td { height: 22mm; }
img { height: 21mm; width: 28mm; display: block; margin: auto; }
body.pupils .answer { visibility: hidden; }
#version { margin-bottom: 3mm; }
@media print { #version { display: none; } }
`;

// The whole worksheet as its own document; the version is switched on it before printing.
function WorksheetDocument() {
  const doc = document.implementation.createHTMLDocument(T('sheetTitle'));
  doc.documentElement.lang = 'en';
  const charset = doc.createElement('meta');
  charset.setAttribute('charset', 'utf-8');
  const style = doc.createElement('style');
  style.textContent = kWorksheetStyle;
  doc.head.prepend(charset);
  doc.head.append(style);
  doc.body.className = 'pupils';
  const version = doc.createElement('p');
  version.id = 'version';
  const label = doc.createElement('label');
  const box = doc.createElement('input');
  box.type = 'checkbox';
  box.id = 'teacher';
  label.append(box, ' ', T('sheetTeacher'));
  version.append(label);
  doc.body.append(version);
  const script = doc.createElement('script');
  script.textContent = "document.getElementById('teacher').addEventListener('change', (e) => " +
      "{ document.body.className = e.target.checked ? 'teacher' : 'pupils'; });";
  const heads = ['sheetNumber', 'sheetVelocity', 'sheetAngle', 'sheetPredictRange',
                 'sheetPredictPeak', 'sheetTextbookRange', 'sheetTextbookPeak', 'sheetLanding',
                 'sheetPeakY', 'sheetChartHead', 'sheetPicture'];
  for (let first = 0; first < Math.max(worksheetShots.length, 1);
       first += kWorksheetShotsPerPage) {
    const sheet = doc.createElement('section');
    sheet.className = 'sheet';
    const title = doc.createElement('h1');
    title.textContent = T('sheetTitle');
    const about = doc.createElement('p');
    about.textContent = T('sheetAbout');
    const table = doc.createElement('table');
    const headRow = doc.createElement('tr');
    for (const key of heads) {
      const th = doc.createElement('th');
      th.textContent = T(key);
      headRow.append(th);
    }
    table.append(headRow);
    const shots = worksheetShots.slice(first, first + kWorksheetShotsPerPage);
    shots.forEach((shot, i) => table.append(WorksheetRow(doc, first + i + 1, shot)));
    sheet.append(title, about, table);
    doc.body.append(sheet);
  }
  if (worksheetShots.length === 0) {
    const none = doc.createElement('p');
    none.textContent = T('sheetNoShots');
    doc.body.append(none);
  }
  doc.body.append(script);
  return '<!DOCTYPE html>\n' + doc.documentElement.outerHTML;
}

document.getElementById('worksheet').addEventListener('click', () => {
  const blob = new Blob([WorksheetDocument()], {type: 'text/html'});
  const address = URL.createObjectURL(blob);
  window.loftan.worksheet = address;
  const opened = window.open(address, '_blank');
  if (!opened) Download(blob, 'loftan-worksheet.html');  // a blocked window: the file instead
  setTimeout(() => URL.revokeObjectURL(address), 60000);
});
