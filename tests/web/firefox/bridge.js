// Debian's firefox-esr, headless, driven over WebDriver BiDi by puppeteer-core, for the Python
// browser tests (tests/web/engines.py): one JSON request a line on stdin, one JSON answer a line
// on stdout ({"value": ...} or {"error": "..."}), in order. The first line out says it is ready.
//
//   node bridge.js PROFILE_DIR WIDTH HEIGHT DOWNLOAD_DIR
'use strict';
const readline = require('readline');
const puppeteer = require('puppeteer-core');

const [profile, width, height, downloads] = process.argv.slice(2);

function Reply(answer) {
  process.stdout.write(JSON.stringify(answer) + '\n');
}

// What the page logs as errors (console.error and uncaught exceptions) since the last "errors".
let errors = [];

// The requests, each a function of its parameters on the page.
const operations = {
  async get(page, {url}) {
    await page.goto(url, {waitUntil: 'load'});
  },
  async reload(page) {
    await page.reload({waitUntil: 'load'});
  },
  // body is a function body that reads its parameters from `arguments`, as WebDriver's scripts
  // do; an asynchronous one gets a last argument to call with its result.
  async evaluate(page, {body, values, asynchronous}) {
    const call = asynchronous ?
      `new Promise(done => (function() {${body}\n}).apply(null, ${JSON.stringify(values)}.concat([done])))` :
      `(function() {${body}\n}).apply(null, ${JSON.stringify(values)})`;
    const value = await page.evaluate(call);
    return value === undefined ? null : value;
  },
  // keys: [["type", text] | ["down", key] | ["up", key] | ["press", key]], key names as
  // puppeteer's keyboard knows them.
  async keys(page, {keys}) {
    for (const [what, key] of keys) {
      if (what === 'type') await page.keyboard.type(key);
      else await page.keyboard[what](key);
    }
  },
  async click(page, {x, y}) {
    await page.mouse.click(x, y);
  },
  async tap(page, {x, y}) {
    await page.touchscreen.tap(x, y);
  },
  async viewport(page, {width, height}) {
    await page.setViewport({width, height});
  },
  async screenshot(page) {
    return await page.screenshot({encoding: 'base64', type: 'png'});
  },
  async errors() {
    const said = errors;
    errors = [];
    return said;
  },
};

async function Main() {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: '/usr/bin/firefox-esr',
    headless: true,
    userDataDir: profile,
    defaultViewport: {width: Number(width), height: Number(height)},
    // No updates, telemetry or first-run pages reaching out of the machine.
    extraPrefsFirefox: {
      'app.update.enabled': false,
      'browser.shell.checkDefaultBrowser': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.enabled': false,
      // Classic scrollbars that take room, as on a school's desktop.
      'widget.gtk.overlay-scrollbars.enabled': false,
      // Saved files into the folder named, without asking or showing the downloads panel.
      'browser.download.dir': downloads,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.alwaysOpenPanel': false,
      'browser.download.manager.showWhenStarting': false,
    },
  });
  const [page] = await browser.pages();
  page.on('console', message => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', error => errors.push(String(error)));

  const lines = readline.createInterface({input: process.stdin});
  Reply({value: 'ready'});
  for await (const line of lines) {
    const request = JSON.parse(line);
    if (request.op === 'quit') break;
    try {
      Reply({value: (await operations[request.op](page, request)) ?? null});
    } catch (error) {
      Reply({error: String(error && error.message || error)});
    }
  }
  await browser.close();
}

Main().catch(error => {
  Reply({error: 'firefox-esr did not start: ' + String(error && error.message || error)});
  process.exit(1);
});
