// Debian's Chromium headless shell, for the web edition's tests.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const Flags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--autoplay-policy=no-user-gesture-required',
];

// A fresh browser with its own profile; close() removes the profile too.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'appgen-web-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.APPGEN_CHROMIUM || '/usr/bin/chromium-headless-shell',
    headless: true,
    args: Flags,
    acceptDownloads: true,
    viewport: { width: 1000, height: 700 },
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

module.exports = { launch, Flags };
