// The browser build in Debian's chromium, headless, through playwright-core, against the native
// program: stills against --screenshot, renderAudio against --render-audio, and a live run.
//   node browser_test.js OUTDIR REFERENCE_DIR TIMES
// REFERENCE_DIR holds still_<T>.png for each of the comma-separated TIMES, starter/ (the starter
// production) with starter_still_5.png (its native --screenshot at 5 s), render.wav (the native
// --render-audio) and render_float.raw (the native player's first 20 s as 32-bit floats). Prints the
// figures; exits 1 when a check fails.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

const [outDir, referenceDir, timesArg] = process.argv.slice(2);
const times = timesArg.split(',').map(Number);
const psnrBar = 30;          // dB
const sampleBar = 1e-5;      // largest float difference
const liveSeconds = 20;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}

// A plain static server: no special headers.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png'};
function serve() {
  const server = http.createServer((request, response) => {
    let url = decodeURIComponent(request.url.split('?')[0]);
    if (url === '/') url = '/index.html';
    const file = url.startsWith('/reference/') ? path.join(referenceDir, url.slice(11)) : path.join(outDir, url);
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function openPage(browser, url, problems) {
  const page = await browser.newPage({viewport: {width: 1280, height: 720}});
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.goto(url);
  return page;
}

// PSNR over the RGB of every pixel of the canvas against the reference PNG, both read in the page.
async function stillPsnr(page, referenceUrl) {
  return page.evaluate(async (referenceUrl) => {
    const canvas = document.getElementById('driftwane');
    const pixels = (source, w, h) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const g = c.getContext('2d');
      g.drawImage(source, 0, 0);
      return g.getImageData(0, 0, w, h).data;
    };
    const image = new Image();
    image.src = referenceUrl;
    await image.decode();
    if (image.width !== canvas.width || image.height !== canvas.height) return {error: 'sizes differ'};
    const w = canvas.width, h = canvas.height;
    const a = pixels(canvas, w, h), b = pixels(image, w, h);
    const psnr = (sum, n) => (sum === 0 ? Infinity : 10 * Math.log10(255 * 255 / (sum / n)));
    let sum = 0;
    for (let i = 0; i < a.length; i += 4)
      for (let c = 0; c < 3; ++c) sum += (a[i + c] - b[i + c]) ** 2;
    return {psnr: psnr(sum, w * h * 3), png: canvas.toDataURL('image/png')};
  }, referenceUrl);
}

// The output's conversion: x 32,768 rounded to nearest (ties to even), limited to +-32,600.
function toInt16(x) {
  if (Number.isNaN(x)) return 0;
  const v = x * 32768;
  let r = Math.round(v);
  if (Math.abs(v - Math.trunc(v)) === 0.5) r = 2 * Math.round(v / 2);
  return Math.max(-32600, Math.min(32600, r));
}

function wavSamples(file) {
  const data = fs.readFileSync(file);
  let at = 12;
  while (at + 8 <= data.length) {
    const id = data.toString('ascii', at, at + 4), size = data.readUInt32LE(at + 4);
    if (id === 'data') return new Int16Array(data.buffer, data.byteOffset + at + 8, size / 2);
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

// Hides or shows the page as a switch to another tab does: headless chromium never hides a page
// (neither another page brought to the front nor a window minimised through the DevTools protocol
// changes document.visibilityState, headed under Xvfb neither), so the page's own visibility is
// set and the event sent, which is all the page sees of a real switch.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    if (hidden) {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
      Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
    } else {
      delete document.hidden;
      delete document.visibilityState;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

async function liveState(page) {
  return page.evaluate(() => ({audio: window.driftwane.audioStats(), frames: window.driftwane.frameStats(),
                               now: performance.now()}));
}

async function main() {
  for (const name of ['index.html', 'driftwane.js', 'driftwane.wasm']) {
    const data = fs.readFileSync(path.join(outDir, name));
    console.log(`size ${name}: ${data.length} bytes, ${zlib.gzipSync(data, {level: 9}).length} gzip, ` +
                `${zlib.brotliCompressSync(data).length} brotli`);
  }
  check(fs.readdirSync(outDir).sort().join(' ') === 'driftwane.js driftwane.wasm index.html',
        'the output folder holds index.html, driftwane.js and driftwane.wasm only');

  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args});
  try {
    // Stills, compared pixel by pixel.
    const still = async (t, problems) => {
      const page = await openPage(browser, `${base}/index.html?still=${t}`, problems);
      await page.waitForFunction(() => window.driftwaneStill, null, {timeout: 180000});
      const state = await page.evaluate(() => window.driftwaneStill);
      const result = state === 'done' ? await stillPsnr(page, `/reference/still_${t}.png`) : {error: state};
      if (result.png) fs.writeFileSync(path.join(referenceDir, `web_still_${t}.png`), Buffer.from(result.png.split(',')[1], 'base64'));
      await page.close();
      return result;
    };
    for (const t of times) {
      const problems = [];
      const result = await still(t, problems);
      check(result.psnr >= psnrBar && problems.length === 0,
            `still at ${t} s against --screenshot: PSNR ${result.psnr !== undefined ? result.psnr.toFixed(2) : result.error} dB per pixel (bar ${psnrBar} dB)` +
            `${problems.length ? '; ' + problems.join('; ') : ''}`);
    }

    // A production named in the page's address, with a shader of its own converted as it loads.
    {
      const problems = [];
      const page = await openPage(browser, `${base}/index.html?production=/reference/starter/starter.production&still=5`,
                                  problems);
      await page.waitForFunction(() => window.driftwaneStill, null, {timeout: 180000});
      const state = await page.evaluate(() => window.driftwaneStill);
      const result = state === 'done' ? await stillPsnr(page, '/reference/starter_still_5.png') : {error: state};
      await page.close();
      check(result.psnr >= psnrBar && problems.length === 0,
            `?production=starter.production still at 5 s against --production --screenshot: PSNR ` +
            `${result.psnr !== undefined ? result.psnr.toFixed(2) : result.error} dB per pixel (bar ${psnrBar} dB)` +
            `${problems.length ? '; ' + problems.join('; ') : ''}`);
    }

    // The sound, rendered by the code that plays.
    {
      const problems = [];
      const page = await openPage(browser, `${base}/index.html`, problems);
      const started = Date.now();
      const rendered = await page.evaluate(async () => Array.from(await window.driftwane.renderAudio(20)));
      const renderMs = Date.now() - started;
      const web = Float32Array.from(rendered);
      const native = new Float32Array(fs.readFileSync(path.join(referenceDir, 'render_float.raw')).buffer.slice(0));
      const wav = wavSamples(path.join(referenceDir, 'render.wav'));
      check(web.length === 2 * 20 * 44100, `renderAudio(20) gives ${web.length} floats (${renderMs} ms)`);
      let largest = 0, differing = 0;
      for (let i = 0; i < web.length; ++i) {
        const d = Math.abs(web[i] - native[i]);
        if (!(d <= largest)) largest = d;  // NaN counts as a difference
        if (web[i] !== native[i]) differing += 1;
      }
      check(largest <= sampleBar, `renderAudio(20) against the native player's floats: ${differing} of ` +
                                  `${web.length} differ, largest difference ${largest} (bar ${sampleBar})`);
      let pcmDiffering = 0;
      for (let i = 0; i < web.length; ++i) if (toInt16(web[i]) !== wav[i]) pcmDiffering += 1;
      check(pcmDiffering === 0, `renderAudio(20) converted as the output converts equals the first 20 s of ` +
                                `--render-audio: ${pcmDiffering} of ${web.length} values differ`);
      check(problems.length === 0, `no console errors while rendering${problems.length ? ': ' + problems.join('; ') : ''}`);
      await page.close();
    }

    // A live run: start on a click, play 20 s of sound, then Escape.
    {
      const problems = [];
      const loadStart = Date.now();
      const page = await openPage(browser, `${base}/index.html`, problems);
      await page.waitForFunction(() => document.getElementById('driftwane_prompt').textContent.startsWith('Click'));
      const readyMs = Date.now() - loadStart;
      const clickAt = await page.evaluate(() => performance.now());
      await page.click('#driftwane_prompt');
      await page.waitForFunction(() => window.driftwane.firstFrameMs !== null, null, {timeout: 60000});
      const firstFrameMs = (await page.evaluate(() => window.driftwane.firstFrameMs)) - clickAt;
      await page.waitForTimeout(2000);
      const early = await page.evaluate(() => [window.driftwane.audioStats(), window.driftwane.frameStats(), performance.now()]);
      await page.waitForFunction((n) => window.driftwane.audioStats().played >= n, 44100 * liveSeconds,
                                 {timeout: 120000, polling: 250});
      const late = await page.evaluate(() => [window.driftwane.audioStats(), window.driftwane.frameStats(), performance.now()]);
      const fps = (late[1].frames - early[1].frames) / ((late[2] - early[2]) / 1000);
      console.log(`start-up: page ready for the click in ${readyMs} ms; first frame ${firstFrameMs.toFixed(0)} ms after the click`);
      console.log(`frame rate in headless chromium (SwiftShader): ${fps.toFixed(1)} fps over ` +
                  `${((late[2] - early[2]) / 1000).toFixed(1)} s`);
      check(late[0].sampleRate === 44100 && late[0].state === 'running', `audio context at ${late[0].sampleRate} Hz, ${late[0].state}`);
      check(late[0].played >= 44100 * liveSeconds && late[1].frames > early[1].frames,
            `played ${(late[0].played / 44100).toFixed(1)} s of sound while drawing ${late[1].frames} frames`);
      check(late[0].underruns === early[0].underruns,
            `no ring frame played stale during the run (${late[0].underruns - early[0].underruns} after the first ` +
            `2 s; ${early[0].underruns} while start-up finished)`);
      // A hidden page draws nothing and its sound waits; shown again, both go on from where they
      // stopped, the pictures in step with the sound.
      const before = await liveState(page);
      await setHidden(page, true);
      await page.waitForTimeout(500);
      const hidden = await liveState(page);
      await page.waitForTimeout(1500);
      const stillHidden = await liveState(page);
      check(stillHidden.audio.state === 'suspended' && stillHidden.frames.frames === hidden.frames.frames &&
            stillHidden.audio.heardSeconds === hidden.audio.heardSeconds &&
            stillHidden.frames.demoTime === hidden.frames.demoTime,
            `hidden for 1.5 s: sound ${stillHidden.audio.state}, ${stillHidden.frames.frames - hidden.frames.frames} ` +
            `frames drawn, sound heard moved ${(stillHidden.audio.heardSeconds - hidden.audio.heardSeconds).toFixed(3)} s, ` +
            `picture time moved ${(stillHidden.frames.demoTime - hidden.frames.demoTime).toFixed(3)} s`);
      await setHidden(page, false);
      const shownAt = performance.now();
      await page.waitForTimeout(2000);
      const shown = await liveState(page);
      const shownMs = performance.now() - shownAt;
      // Picture time less sound heard is the same before and after (up to two frames of the slow
      // software renderer: the picture time is that of the last frame drawn), and neither jumps
      // over the time the page was hidden.
      const lagBefore = before.frames.demoTime - before.audio.heardSeconds;
      const lagAfter = shown.frames.demoTime - shown.audio.heardSeconds;
      const pictureMoved = shown.frames.demoTime - stillHidden.frames.demoTime;
      const soundMoved = shown.audio.heardSeconds - stillHidden.audio.heardSeconds;
      const slack = 0.1 + 2 * (shownMs / 1000) / Math.max(1, shown.frames.frames - stillHidden.frames.frames);
      check(shown.audio.state === 'running' && shown.frames.frames > stillHidden.frames.frames &&
            pictureMoved > 0.5 && pictureMoved <= shownMs / 1000 + slack && soundMoved > 0.5 &&
            soundMoved <= shownMs / 1000 + 0.15 &&
            Math.abs(lagAfter - lagBefore) < slack,
            `shown again: ${shown.frames.frames - stillHidden.frames.frames} frames in ${(shownMs / 1000).toFixed(1)} s, ` +
            `sound moved ${soundMoved.toFixed(2)} s, picture ${pictureMoved.toFixed(2)} s; picture less sound ` +
            `${lagBefore.toFixed(3)} s before hiding, ${lagAfter.toFixed(3)} s after (allowed ${slack.toFixed(2)} s)`);
      check(shown.audio.underruns === late[0].underruns,
            `no ring frame played stale across the hidden time (${shown.audio.underruns - late[0].underruns})`);

      // F1 toggles the overlay once per press; a click on the picture toggles full screen.
      const overlay = [];
      for (let i = 0; i < 2; ++i) {
        await page.keyboard.press('F1');
        await page.waitForTimeout(400);
        overlay.push((await page.evaluate(() => window.driftwane.frameStats())).overlay);
      }
      check(overlay[0] === true && overlay[1] === false, `F1 shows the overlay, F1 again hides it (${overlay})`);
      const fullscreen = [];
      for (let i = 0; i < 2; ++i) {
        await page.click('#driftwane');
        await page.waitForTimeout(400);
        fullscreen.push(await page.evaluate(() => document.fullscreenElement ? document.fullscreenElement.id : 'none'));
      }
      check(fullscreen[0] === 'driftwane' && fullscreen[1] === 'none',
            `a click on the picture takes full screen, a second click leaves it (${fullscreen})`);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => getComputedStyle(document.getElementById('driftwane_end')).display !== 'none',
                                 null, {timeout: 10000});
      const frames = (await page.evaluate(() => window.driftwane.frameStats())).frames;
      await page.waitForTimeout(500);
      const after = (await page.evaluate(() => window.driftwane.frameStats())).frames;
      check(after === frames, `Escape ends: end screen shown, drawing stopped (${frames} frames)`);
      check(problems.length === 0, `no console errors in the live run${problems.length ? ': ' + problems.join('; ') : ''}`);
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
