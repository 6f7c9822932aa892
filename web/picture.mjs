// Takes the guides' picture of the page: a real textured scene (the jeep of
// examples/textured) chosen with its texture, in headless chromium.
//   node web/picture.mjs [out.png]     (after `cmake --workflow --preset web`)
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { chromiumOptions, paths } from './test/support.js';

const out = process.argv[2] ?? path.join(paths.root, 'docs/page.png');
const folder = path.join(paths.root, 'examples/textured');
const browser = await puppeteer.launch(chromiumOptions);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  await page.goto(pathToFileURL(paths.page).href);
  await (await page.$('#choose')).uploadFile(path.join(folder, 'jeep1.3ds'), path.join(folder, 'jeep1.jpg'));
  await page.waitForFunction(() => document.getElementById('status').className === 'completed', { timeout: 120000 });
  await page.screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
}
