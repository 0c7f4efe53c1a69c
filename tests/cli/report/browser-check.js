// Opens a report page from disk in headless Chromium and checks what a reader
// gets: the page loads within the limit it is given, every small picture of
// the strip loads, every full picture (loaded as the reader scrolls to it) is
// the PNG its step says, every link leads to a step or file that exists, the
// page logs no error, runs no script and opens no dialog, its entries hold
// the expected number of steps ("-": any) and it shows the given texts
// literally. Saves a screenshot of its top, at 1400 x 1800.
//
//   node browser-check.js PAGE STEPS SCREENSHOT SECONDS [CHECK...] [TEXT...]
//
// CHECKs look at what the page shows at a glance, in its first screen:
//   --glance      the timeline, and a strip that spans the run in its order:
//                 pictures from its first, middle and last tenth, one after
//                 its last goal, each showing the HUD cut out at full size
//   --marked=N    a failed check's page whose step N is marked as where a
//                 rule broke, linked from the outcome's banner and the
//                 timeline
//   --chart       a failed check's page that plots what the check measured,
//                 with its limit
// A failed check's page never reads as a pass.
//
// Chromium is driven over its debugging pipe (file descriptors 3 and 4), so
// no port is opened and nothing beyond Node and Debian's chromium is needed.

'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');

const [page, steps, screenshot, limit, ...rest] = process.argv.slice(2);
if (!page || !steps || !screenshot || !(Number(limit) > 0)) {
  console.error('usage: node browser-check.js PAGE STEPS SCREENSHOT SECONDS [CHECK...] [TEXT...]');
  process.exit(2);
}
const checks = rest.filter((text) => text.startsWith('--'));
const texts = rest.filter((text) => !text.startsWith('--'));
const marked = checks.find((check) => check.startsWith('--marked='));
// The first screen, as the pictures of the issue tracker show it.
const screen = { width: 1400, height: 1800 };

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
            { ...screen, deviceScaleFactor: 1, mobile: false });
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
      glance: (() => {
        const inFirstScreen = (element) => element.getBoundingClientRect().bottom <= innerHeight;
        const entries = Array.from(document.querySelectorAll('li.step, li.fold'),
                                   (entry) => Number(entry.id.slice('line-'.length)));
        const timeline = document.querySelector('svg.timeline');
        const marks = timeline ? Array.from(timeline.querySelectorAll('a'), (a) => ({
          href: a.getAttribute('href'),
          kind: (a.querySelector('line, path') || {}).className?.baseVal,
        })) : [];
        return {
          first: Math.min(...entries),
          last: Math.max(...entries),
          timeline: timeline !== null && inFirstScreen(timeline),
          marks,
          cards: Array.from(document.querySelectorAll('nav.strip a.card'), (card) => ({
            line: Number(card.querySelector('img[alt^="the frame at line "]').alt.split(' ').pop()),
            href: card.getAttribute('href'),
            crops: card.querySelectorAll('.crop img').length,
            shown: inFirstScreen(card),
          })),
          outcome: (document.querySelector('td[class^="outcome-"]') || {}).className,
          banner: Array.from(document.querySelectorAll('p.banner a'), (a) => a.getAttribute('href')),
          failed: Array.from(document.querySelectorAll('li.step.failed'), (entry) => ({
            id: entry.id,
            verdict: (entry.querySelector('.verdict') || {}).textContent,
          })),
          charts: Array.from(document.querySelectorAll('figure.chart'), (chart) => ({
            limit: chart.querySelector('line.limit') !== null,
            points: Math.max(0, ...Array.from(chart.querySelectorAll('polyline'),
                                              (line) => line.points.numberOfItems)),
            shown: inFirstScreen(chart),
          })),
        };
      })(),
    })`,
  });
  const seen = result.value;
  if (steps !== '-' && seen.steps !== Number(steps)) {
    problems.push(`${seen.steps} steps in the entries, expected ${steps}`);
  }
  problems.push(...glanceProblems(seen.glance, seen.text));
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

// What the checks asked for that the page's first screen does not show.
function glanceProblems(glance, text) {
  const problems = [];
  const lineOf = (href) => Number(href.slice('#line-'.length));
  if (checks.includes('--glance')) {
    const { first, last, cards } = glance;
    if (!glance.timeline) problems.push('no timeline in the first screen');
    if (!glance.marks.length) problems.push('no mark in the timeline');
    const within = (from, to) => cards.some((card) => card.shown &&
      card.line >= first + (last - first) * from && card.line <= first + (last - first) * to);
    for (const [from, to, where] of [[0, 0.1, 'first'], [0.4, 0.6, 'middle'], [0.9, 1, 'last']]) {
      if (!within(from, to)) problems.push(`no picture from the ${where} of the run in the first screen`);
    }
    cards.forEach((card, i) => {
      if (i > 0 && card.line <= cards[i - 1].line) problems.push(`the strip is out of order at line ${card.line}`);
      if (!card.crops) problems.push(`the picture of line ${card.line} shows no HUD cut out`);
    });
    const goals = glance.marks.filter((mark) => mark.kind === 'goal').map((mark) => lineOf(mark.href));
    if (goals.length && !cards.some((card) => card.line >= Math.max(...goals))) {
      problems.push('no picture after the last goal');
    }
  }
  if (checks.includes('--chart') && !glance.charts.some((chart) => chart.limit && chart.points > 100 && chart.shown)) {
    problems.push('no plot of what the check measured, with its limit, in the first screen');
  }
  if (marked) {
    const line = marked.slice('--marked='.length);
    const entry = glance.failed.find((failed) => failed.id === `line-${line}`);
    if (!entry || entry.verdict !== 'a rule broke here') problems.push(`step ${line} is not marked as where a rule broke`);
    if (!glance.banner.includes(`#line-${line}`)) problems.push(`the banner does not lead to step ${line}`);
    if (!glance.marks.some((mark) => mark.kind === 'failure' && mark.href === `#line-${line}`)) {
      problems.push(`the timeline does not mark step ${line}`);
    }
  }
  if ((checks.includes('--chart') || marked) &&
      (glance.outcome === 'outcome-ok' || text.includes('every expect held'))) {
    problems.push('a failed check\'s page reads as a pass');
  }
  for (const check of checks) {
    if (check !== '--glance' && check !== '--chart' && check !== marked) problems.push(`no check ${check}`);
  }
  return problems;
}

check().then(finish, (error) => finish([error.message]));
