// The web page draws a baked atlas with WebGL 2 in headless Chromium; its
// screenshot must match the same text drawn on the CPU with the shader's
// formulas. Skipped, saying why, only where the browser cannot start.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { bake, DEJAVU_SANS } = require('./bake.js');
const { readPng } = require('./png.js');
const { drawOnCpu } = require('./cpu_draw.js');

const REPO = path.resolve(__dirname, '..', '..');
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const BROWSER_SECONDS = 90;
// Bounds on the difference of coverage (0 to 255) between the screenshot
// and the CPU drawing, from measurement: mean 0.18, max 9 on SwiftShader.
const MEAN_BOUND = 0.5;
const MAX_BOUND = 24;
const TYPES = { '.html': 'text/html', '.mjs': 'text/javascript', '.json': 'application/json',
                '.png': 'image/png', '.vert': 'text/plain', '.frag': 'text/plain' };

// Serves the repository's web/ and shaders/ folders and the baked set on
// the loopback address.
function serve(bakeDir) {
  const roots = { '/web/': path.join(REPO, 'web'), '/shaders/': path.join(REPO, 'shaders'), '/bake/': bakeDir };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const prefix = Object.keys(roots).find((p) => url.pathname.startsWith(p));
    const file = prefix && path.join(roots[prefix], path.normalize(url.pathname.slice(prefix.length)));
    if (!file || !file.startsWith(roots[prefix]) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Runs the browser on url; resolves to { status, stderr }.
function screenshot(url, out, size, profile) {
  const args = [
    '--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-extensions', '--hide-scrollbars', '--force-device-scale-factor=1', '--force-color-profile=srgb',
    `--user-data-dir=${profile}`, `--window-size=${size.width},${size.height}`, '--virtual-time-budget=20000',
    `--screenshot=${out}`, url,
  ];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  return new Promise((resolve) => {
    const child = spawn(CHROMIUM, args, { env: { ...process.env, HOME: profile }, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), BROWSER_SECONDS * 1000);
    child.on('error', (e) => { clearTimeout(timer); resolve({ status: -1, stderr: String(e) }); });
    child.on('close', (status) => { clearTimeout(timer); resolve({ status, stderr }); });
  });
}

test('the WebGL 2 page draws what the CPU draws', async (t) => {
  if (!fs.existsSync(CHROMIUM)) {
    t.skip(`no browser at ${CHROMIUM}`);
    return;
  }
  const { layoutBlocks, SAMPLE_BLOCKS, SAMPLE_SIZE } = await import(path.join(REPO, 'web', 'msdf_layout.mjs'));
  const { MIN_SCREEN_RANGE } = await import(path.join(REPO, 'web', 'msdf_text.mjs'));
  const { dir, json } = bake(DEJAVU_SANS, 'dejavu');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bake-browser-'));
  const server = await serve(dir);
  try {
    const shot = path.join(dir, 'shot.png');
    const url = `http://127.0.0.1:${server.address().port}/web/index.html?atlas=/bake/dejavu`;
    const run = await screenshot(url, shot, SAMPLE_SIZE, profile);
    if (!fs.existsSync(shot)) {
      const why = run.stderr.trim().split('\n').slice(-3).join(' | ');
      t.skip(`the browser could not start (status ${run.status}): ${why}`);
      return;
    }
    if (process.env.SCREENSHOT_OUT) fs.copyFileSync(shot, process.env.SCREENSHOT_OUT);
    const picture = readPng(fs.readFileSync(shot));
    assert.deepStrictEqual([picture.width, picture.height], [SAMPLE_SIZE.width, SAMPLE_SIZE.height]);
    const atlasPng = readPng(fs.readFileSync(path.join(dir, 'dejavu.png')));
    const expected = drawOnCpu(json, atlasPng, layoutBlocks(json, SAMPLE_BLOCKS), picture.width, picture.height,
                              MIN_SCREEN_RANGE);

    let sum = 0, max = 0, ink = 0, worst = 0;
    for (let i = 0; i < expected.length; i++) {
      const want = expected[i] * 255;
      ink += want;
      for (let c = 0; c < 3; c++) {
        const diff = Math.abs(picture.data[i * picture.channels + c] - want);
        if (c === 0) sum += diff;
        if (diff > max) { max = diff; worst = i; }
      }
    }
    const mean = sum / expected.length;
    t.diagnostic(`screenshot vs CPU drawing, coverage 0-255: mean ${mean.toFixed(4)}, max ${max.toFixed(2)} ` +
                 `at (${worst % picture.width}, ${Math.floor(worst / picture.width)})`);
    assert.ok(ink > 255 * 5000, 'the CPU drawing has text in it');
    assert.ok(mean < MEAN_BOUND, `mean difference ${mean}`);
    assert.ok(max < MAX_BOUND, `largest difference ${max}`);
  } finally {
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
