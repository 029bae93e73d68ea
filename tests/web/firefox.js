// Debian's firefox-esr, headless, driven by puppeteer-core over WebDriver
// BiDi, with its pages given the part of playwright's Page that the web
// tests' scenarios use, so that the same scenario code runs in both browsers.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

// Quiet for a test: no first-run pages, updates or telemetry, and no prompt
// to ask where a download goes.
const Prefs = {
  'browser.shell.checkDefaultBrowser': false,
  'browser.aboutwelcome.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'app.update.enabled': false,
  'browser.download.useDownloadDir': true,
  'browser.download.always_ask_before_handling_new_types': false,
  'browser.download.manager.showWhenStarting': false,
  'media.autoplay.default': 0,
};

// Whether any process of the group Pid leads is still there.
function groupAlive(pid) {
  try {
    process.kill(-pid, 0);
    return true;
  } catch (e) {
    return e.code !== 'ESRCH';
  }
}

// Should the test be killed (its time out), even while Firefox starts: the
// browser found by its profile, its process group killed, the directory
// removed.
const Watchdog = `
  while kill -0 "$0" 2>/dev/null; do sleep 1; done
  for f in /proc/[0-9]*/cmdline; do
    p=\${f#/proc/}; p=\${p%/cmdline}
    [ "$p" != $$ ] && tr '\\0' '\\n' < "$f" 2>/dev/null | grep -qxF -- "$1" && kill -KILL -"$p" 2>/dev/null
  done
  sleep 1; rm -rf "\${1%/profile}"`;

// A fresh Firefox with its own profile and download folder in a temporary
// directory; with reducedMotion, its pages match prefers-reduced-motion
// (a preference of the profile: Firefox over BiDi emulates no media
// features), so the page passes the intro and shows each fade at its end.
// close() ends it (killing what is left of its process group if
// it does not end by itself), waits until none of its processes is left and
// removes the directory; it throws where a process outlived that.
async function launchFirefox(executablePath, { reducedMotion = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'appgen-firefox-'));
  const profile = path.join(dir, 'profile');
  const downloads = path.join(dir, 'downloads');
  fs.mkdirSync(profile);
  fs.mkdirSync(downloads);
  const watchdog = spawn('sh', ['-c', Watchdog, String(process.pid), profile], { detached: true, stdio: 'ignore' });
  watchdog.unref();
  let browser, version;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath,
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: { ...Prefs, 'browser.download.dir': downloads, 'browser.download.folderList': 2,
                           'ui.prefersReducedMotion': reducedMotion ? 1 : 0 },
      env: { ...process.env, MOZ_HEADLESS: '1' },
      defaultViewport: null,
      timeout: 60000,
      protocolTimeout: 180000,
    });
    version = await browser.version();
  } catch (e) {
    await browser?.close().catch(() => {});
    watchdog.kill();
    fs.rmSync(dir, { recursive: true, force: true });
    throw e;
  }
  // The browser runs as the leader of its own process group: its content
  // processes are in the group too.
  const pid = browser.process().pid;
  const close = async () => {
    // At most 20 s for Firefox to end by itself; the timer cleared, so that
    // it does not keep node running that long after Firefox has ended.
    let timer;
    await Promise.race([browser.close().catch(() => {}), new Promise((r) => { timer = setTimeout(r, 20000); })]);
    clearTimeout(timer);
    for (let i = 0; i < 100 && groupAlive(pid); ++i) {
      if (i === 20) {
        try {
          process.kill(-pid, 'SIGKILL');
        } catch (e) {
          // gone meanwhile
        }
      }
      await sleep(100);
    }
    watchdog.kill();
    fs.rmSync(dir, { recursive: true, force: true });
    if (groupAlive(pid)) throw new Error(`firefox (process group ${pid}) still runs after closing`);
  };
  // Each context downloads into the one folder (as the profile's preferences
  // say too), emptied before a download is waited for. A context asks for
  // the motion the browser was launched with.
  const newContext = async ({ viewport, reducedMotion: motion = 'no-preference' }) => {
    if ((motion === 'reduce') !== reducedMotion) {
      throw new Error(`a context with reducedMotion ${motion} in a Firefox launched ` +
                      `${reducedMotion ? 'with' : 'without'} it`);
    }
    const context = await browser.createBrowserContext({
      downloadBehavior: { policy: 'allow', downloadPath: downloads },
    });
    return {
      newPage: async () => pageLike(await context.newPage(), viewport, downloads),
      close: () => context.close(),
    };
  };
  return { browser, newContext, close, version };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A file that Firefox downloads into Folder: there, its partial file gone,
// and its size the same for a moment.
async function downloadedFile(folder, timeout = 60000) {
  const until = Date.now() + timeout;
  let last = null;
  while (Date.now() < until) {
    const names = fs.readdirSync(folder);
    const done = names.filter((n) => !n.endsWith('.part'));
    if (done.length === 1 && names.length === 1) {
      const file = path.join(folder, done[0]);
      const size = fs.statSync(file).size;
      if (last && last.name === done[0] && last.size === size) {
        return { suggestedFilename: () => done[0], path: async () => file };
      }
      last = { name: done[0], size };
    }
    await sleep(100);
  }
  throw new Error(`no download finished in ${folder}: ${fs.readdirSync(folder).join(', ')}`);
}

// Playwright's key names that puppeteer's BiDi keyboard names otherwise.
const Key_Names = { Space: ' ' };

// "Control+ArrowLeft" pressed: the modifiers held around the key.
function keyboardLike(keyboard) {
  return {
    async press(keys, options = {}) {
      const parts = keys.length > 1 ? keys.split('+') : [keys];
      const last = parts.pop();
      const key = Key_Names[last] || last;
      for (const modifier of parts) await keyboard.down(modifier);
      await keyboard.press(key, options);
      for (const modifier of parts.reverse()) await keyboard.up(modifier);
    },
    type: (text, options) => keyboard.type(text, options),
    down: (key) => keyboard.down(key),
    up: (key) => keyboard.up(key),
  };
}

function elementLike(handle) {
  return handle && {
    boundingBox: () => handle.boundingBox(),
    click: (options) => handle.click(options),
    getAttribute: (name) => handle.evaluate((e, n) => e.getAttribute(n), name),
  };
}

// Playwright's Page as the scenarios use it, over puppeteer's: the argument
// of waitForFunction before its options, viewport sizes, downloads as events.
function pageLike(page, viewport, downloads) {
  return {
    raw: page,
    goto: async (url) => {
      if (viewport) await page.setViewport(viewport);
      return page.goto(url);
    },
    reload: () => page.reload(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    $eval: (selector, fn, arg) => page.$eval(selector, fn, arg),
    $: async (selector) => elementLike(await page.$(selector)),
    click: (selector, options) => page.click(selector, options),
    focus: (selector) => page.focus(selector),
    // Every 50 ms unless asked otherwise, as web_test.js's pages poll.
    waitForFunction: (fn, arg, options = {}) => page.waitForFunction(fn, { polling: 50, ...options }, arg),
    waitForTimeout: sleep,
    setViewportSize: (size) => page.setViewport(size),
    viewportSize: () => page.viewport(),
    screenshot: (options) => page.screenshot(options),
    addInitScript: (fn) => page.evaluateOnNewDocument(fn),
    on: (event, handler) => page.on(event, handler),
    off: (event, handler) => page.off(event, handler),
    keyboard: keyboardLike(page.keyboard),
    mouse: page.mouse,
    // Called before the click that downloads: the folder is emptied, so the
    // file that comes is this download's, under the name Firefox gave it.
    waitForEvent: (event) => {
      if (event !== 'download') throw new Error(`no ${event} events in Firefox's pages`);
      for (const name of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, name), { force: true });
      return downloadedFile(downloads);
    },
  };
}

module.exports = { launchFirefox };
