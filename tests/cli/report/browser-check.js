// Opens a report page from disk in headless Chromium and checks what a reader
// gets: the page loads within the limit it is given, every small picture of
// the strip loads, every full picture (loaded as the reader scrolls to it) is
// the PNG its step says, every link leads to a step or file that exists, the
// page logs no error, runs no script and opens no dialog, its entries hold
// the expected number of steps and it shows the given texts literally.
// Saves a screenshot of its top.
//
//   node browser-check.js PAGE STEPS SCREENSHOT SECONDS [TEXT...]
//
// Chromium is driven over its debugging pipe (file descriptors 3 and 4), so
// no port is opened and nothing beyond Node and Debian's chromium is needed.

'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');

const [page, steps, screenshot, limit, ...texts] = process.argv.slice(2);
if (!page || !steps || !screenshot || !(Number(limit) > 0)) {
  console.error('usage: node browser-check.js PAGE STEPS SCREENSHOT SECONDS [TEXT...]');
  process.exit(2);
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-chromium-'));
const browser = spawn('/usr/bin/chromium', [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank',
], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
let browserLog = '';
browser.stdio[2].on('data', (chunk) => { browserLog += chunk; });

const timeout = setTimeout(() => finish(['no answer from chromium within 60 s']), 60000);
let finished = false;
async function finish(problems) {
  if (finished) return;
  finished = true;
  clearTimeout(timeout);
  if (browser.exitCode === null && browser.signalCode === null) {
    // Chromium and its helpers form one process group, ours alone.
    const killer = setTimeout(() => process.kill(-browser.pid, 'SIGKILL'), 10000);
    const exited = new Promise((resolve) => browser.once('exit', resolve));
    send('Browser.close').catch(() => {});
    await exited;
    clearTimeout(killer);
  }
  try {
    process.kill(-browser.pid, 'SIGKILL');  // helpers still shutting down
  } catch {
    // none left
  }
  fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  for (const problem of problems) console.error(`browser: ${page}: ${problem}`);
  if (problems.length && browserLog) {
    console.error(`chromium's last words:\n${browserLog.trimEnd().split('\n').slice(-10).join('\n')}`);
  }
  process.exitCode = problems.length ? 1 : 0;
}
browser.on('error', (error) => finish([`cannot start chromium: ${error.message}`]));
browser.on('exit', (code) => finish([`chromium ended early (exit ${code})`]));

// Messages on the pipe are JSON texts, each ended by a NUL byte.
let nextId = 1;
const pending = new Map();
const listeners = [];
let received = Buffer.alloc(0);
browser.stdio[4].on('data', (chunk) => {
  received = Buffer.concat([received, chunk]);
  for (let end; (end = received.indexOf(0)) >= 0; received = received.subarray(end + 1)) {
    const message = JSON.parse(received.subarray(0, end).toString('utf8'));
    const call = pending.get(message.id);
    if (call) {
      pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
    } else if (message.method) {
      for (const listener of listeners) listener(message);
    }
  }
});

function send(method, params = {}, sessionId = undefined) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { method, resolve, reject });
    browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
  });
}

async function check() {
  const problems = [];
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const tab = (method, params) => send(method, params, sessionId);
  let loaded;
  const pageLoaded = new Promise((resolve) => { loaded = resolve; });
  listeners.push((message) => {
    if (message.sessionId !== sessionId) return;
    const p = message.params;
    switch (message.method) {
      case 'Page.loadEventFired': loaded(); break;
      case 'Runtime.exceptionThrown': problems.push(`error: ${p.exceptionDetails.text}`); break;
      case 'Runtime.consoleAPICalled':
        if (p.type === 'error' || p.type === 'assert') problems.push(`console ${p.type}`);
        break;
      case 'Log.entryAdded':
        if (p.entry.level === 'error') problems.push(`logged: ${p.entry.text}`);
        break;
      case 'Page.javascriptDialogOpening':
        problems.push(`a script opened a dialog: ${p.message}`);
        tab('Page.handleJavaScriptDialog', { accept: false });
        break;
    }
  });
  await tab('Page.enable');
  await tab('Runtime.enable');
  await tab('Log.enable');
  await tab('Emulation.setDeviceMetricsOverride',
            { width: 1100, height: 1300, deviceScaleFactor: 1, mobile: false });
  const started = process.hrtime.bigint();
  const navigation = await tab('Page.navigate', { url: pathToFileURL(path.resolve(page)).href });
  if (navigation.errorText) return [`cannot open: ${navigation.errorText}`];
  await pageLoaded;
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (seconds > Number(limit)) {
    problems.push(`took ${seconds.toFixed(2)} s to load, more than its limit of ${limit} s`);
  }

  const { result } = await tab('Runtime.evaluate', {
    returnByValue: true,
    expression: `({
      steps: Array.from(document.querySelectorAll('li.step, li.fold'),
                        (entry) => Number(entry.dataset.steps || 1)).reduce((a, b) => a + b, 0),
      scripts: document.scripts.length,
      loaded: Array.from(document.querySelectorAll('img:not([loading=lazy])'),
                         (image) => [image.getAttribute('src'), image.naturalWidth]),
      lazy: Array.from(document.querySelectorAll('img[loading=lazy]'),
                       (image) => [image.getAttribute('src'), Number(image.getAttribute('width')),
                                    Number(image.getAttribute('height'))]),
      inPage: Array.from(document.querySelectorAll('a[href^="#"]'), (a) => a.getAttribute('href'))
                .filter((href) => !document.getElementById(href.slice(1))),
      files: Array.from(document.querySelectorAll('a[href]:not([href^="#"])'),
                        (a) => a.getAttribute('href')),
      text: document.body.textContent,
    })`,
  });
  const seen = result.value;
  if (seen.steps !== Number(steps)) problems.push(`${seen.steps} steps in the entries, expected ${steps}`);
  if (seen.scripts !== 0) problems.push(`${seen.scripts} scripts in the page`);
  for (const [src, width] of seen.loaded) {
    if (width === 0) problems.push(`picture ${src} did not load`);
  }
  // A picture loaded as the reader scrolls: the PNG its step says, its size
  // in its header.
  const folder = path.dirname(page);
  for (const [src, width, height] of seen.lazy) {
    let header;
    try {
      header = fs.readFileSync(path.join(folder, src)).subarray(0, 24);
    } catch {
      problems.push(`picture ${src} is missing`);
      continue;
    }
    if (header.toString('latin1', 1, 4) !== 'PNG' ||
        header.readUInt32BE(16) !== width || header.readUInt32BE(20) !== height) {
      problems.push(`picture ${src} is not a ${width}x${height} PNG`);
    }
  }
  for (const href of seen.inPage) problems.push(`link ${href} leads to no step`);
  for (const href of new Set(seen.files)) {
    if (!fs.existsSync(path.join(folder, href))) problems.push(`link ${href} leads to no file`);
  }
  for (const text of texts) {
    if (!seen.text.includes(text)) problems.push(`does not show ${JSON.stringify(text)}`);
  }
  const { data } = await tab('Page.captureScreenshot', { format: 'png' });
  fs.writeFileSync(screenshot, Buffer.from(data, 'base64'));
  if (!problems.length) {
    console.log(`browser: ${page}: loaded in ${seconds.toFixed(2)} s (limit ${limit} s), ` +
                `${seen.steps} steps, ${seen.loaded.length} small pictures loaded, ` +
                `${seen.lazy.length} full pictures on disk, no errors; screenshot ${screenshot}`);
  }
  return problems;
}

check().then(finish, (error) => finish([error.message]));
