// Plays the movies our SWF writer made in Ruffle inside Chromium and checks
// what shows at chosen frames. Prints a JSON verdict; exit code 1 on failure.
//   node check-flash.mjs <npm folder> <movie folder> <expect.json>
// <npm folder> holds node_modules with playwright-core, pngjs and @ruffle-rs/ruffle.
// expect.json: { tolerance, movies: [{ file, width, height, frameRate, frames, version,
//   probes: [{ what, frame, x, y, rgb }],
//   regions: [{ what, frame, x0, y0, x1, y1, rgb, present, minPixels, heightMin?, heightMax? }] }],
//   pages: [{ page, width, height, probes }] }
//
// One page served from 127.0.0.1 plays each movie; any request elsewhere, or
// for a file the check does not serve, fails. Every movie gets a fresh browser
// context with its clock installed and paused before the page loads, and the
// clock is moved on in small steps until the movie has loaded. Ruffle counts
// frames from the movie's load, which on a busy machine comes later on the
// page's clock, so frame k is sampled (k + 0.5) frame periods after the load
// was seen, with the test movies' frame rate low enough that a frame lasts far
// longer than the steps.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { createRequire } from "node:module";

const [npmDir, folderArg, expectArg] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(npmDir), "package.json"));
const { chromium } = require("playwright-core");
const { PNG } = require("pngjs");

const ruffleDir = path.join(path.resolve(npmDir), "node_modules", "@ruffle-rs", "ruffle");
const movieDir = path.resolve(folderArg);
const expect = JSON.parse(fs.readFileSync(expectArg, "utf8"));
const tolerance = expect.tolerance ?? 24;
// loadedAt: page time (ms) at which each movie had its metadata; seconds: real time a movie took.
const verdict = { ok: false, failures: [], samples: 0, movies: 0, loadedAt: {}, seconds: {} };
const fail = (text) => verdict.failures.push(text);

const config = { autoplay: "on", unmuteOverlay: "hidden", splashScreen: false, preferredRenderer: "wgpu-webgl",
                 logLevel: "warn", letterbox: "off" };
const configScript = `<script>window.RufflePlayer = window.RufflePlayer || {}; window.RufflePlayer.config = ${JSON.stringify(config)};</script>`;
const playerPage = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>movie</title>
<style>html, body { margin: 0; padding: 0; background: #000; overflow: hidden; } #stage { position: absolute; left: 0; top: 0; }</style>
${configScript}
<script src="/ruffle/ruffle.js"></script>
</head><body><div id="stage"></div>
<script>
  const params = new URLSearchParams(location.search);
  window.addEventListener("DOMContentLoaded", () => {
    const player = window.RufflePlayer.newest().createPlayer();
    player.id = "player";
    player.style.display = "block";
    player.style.width = params.get("w") + "px";
    player.style.height = params.get("h") + "px";
    document.getElementById("stage").appendChild(player);
    player.ruffle().load({ url: "/movies/" + params.get("movie") });
  });
</script></body></html>`;

const types = { ".js": "text/javascript", ".wasm": "application/wasm", ".swf": "application/x-shockwave-flash",
                ".html": "text/html; charset=utf-8", ".map": "application/json" };
let refused = 0;
const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://x");
  const rel = decodeURIComponent(url.pathname);
  const send = (file) => {
    res.writeHead(200, { "Content-Type": types[path.extname(file).toLowerCase()] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  };
  const inside = (root, part) => {
    const file = path.resolve(root, "." + part);
    return file.startsWith(root + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile() ? file : null;
  };
  let file = null;
  if (rel === "/player.html") {
    res.writeHead(200, { "Content-Type": types[".html"] });
    res.end(playerPage);
    return;
  } else if (rel.startsWith("/ruffle/")) {
    file = inside(ruffleDir, rel.slice("/ruffle".length));
  } else if (rel.startsWith("/movies/")) {
    file = inside(movieDir, rel.slice("/movies".length));
  } else if (rel.startsWith("/pages/") && rel.endsWith(".html")) {
    // A page written beside a movie, with Ruffle added before its end of head.
    const page = inside(movieDir, rel.slice("/pages".length));
    if (page) {
      const text = fs.readFileSync(page, "latin1").replace(/<\/head>/i,
        `${configScript}<script src="/ruffle/ruffle.js"></script></head>`);
      res.writeHead(200, { "Content-Type": "text/html" });
      res.end(Buffer.from(text, "latin1"));
      return;
    }
  } else if (rel.startsWith("/pages/")) {
    file = inside(movieDir, rel.slice("/pages".length));
  }
  if (!file) {
    refused++;
    if (rel !== "/favicon.ico") fail(`request for ${rel}, which the check does not serve`);
    res.writeHead(404);
    res.end();
    return;
  }
  send(file);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const near = (got, want) => got.every((v, c) => Math.abs(v - want[c]) <= tolerance);

let browser;
try {
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
           "--disable-background-networking", "--disable-component-update", "--no-first-run"],
  });

  // Opens url in a fresh context with a paused clock, waits for the movie's
  // metadata, then samples every wanted frame.
  async function play(name, url, width, height, frameRate, checkFrames, checkMeta) {
    const began = Date.now();
    const context = await browser.newContext({ viewport: { width: width + 40, height: height + 40 }, deviceScaleFactor: 1 });
    const lines = [];
    try {
      await context.route("**/*", (route) => {
        if (route.request().url().startsWith(base)) return route.continue();
        fail(`${name}: outside request ${route.request().url()}`);
        return route.abort();
      });
      const page = await context.newPage();
      page.on("console", (msg) => {
        const text = msg.text();
        lines.push(text);
        if (/\b(ERROR|WARN)\b/.test(text) || msg.type() === "error")
          fail(`${name}: console ${msg.type()}: ${text}`);
      });
      page.on("pageerror", (err) => fail(`${name}: script error: ${err.message}`));
      page.on("requestfailed", (req) => fail(`${name}: failed request ${req.url()}`));
      await page.clock.install({ time: 0 });
      await page.clock.pauseAt(1000);
      const start = 1000;
      await page.goto(url, { waitUntil: "load" });
      // The page's clock runs only when told: the movie loads while it is moved on in small steps.
      let meta = null;
      let now = start;
      for (let i = 0; i < 400 && !meta; i++) {
        meta = await page.evaluate(() => {
          const p = document.getElementById("player") || document.querySelector("ruffle-player, ruffle-embed, ruffle-object");
          if (!p) return null;
          const api = typeof p.ruffle === "function" ? p.ruffle() : p;
          return api.metadata ? JSON.parse(JSON.stringify(api.metadata)) : null;
        });
        if (!meta) {
          await page.clock.runFor(10);
          now += 10;
          await new Promise((r) => setTimeout(r, 25));
        }
      }
      verdict.loadedAt[name] = now - start;
      if (!meta) {
        fail(`${name}: the movie did not load`);
        return;
      }
      if (checkMeta) checkMeta(meta);
      const period = 1000 / frameRate;
      const frames = [...new Set(checkFrames.map((c) => c.frame))].sort((a, b) => a - b);
      const loaded = now;
      for (const frame of frames) {
        const at = loaded + (frame + 0.5) * period;
        await page.clock.runFor(Math.round(at - now));
        now = at;
        const box = await page.locator("#player, ruffle-player, ruffle-embed, ruffle-object").first().boundingBox();
        if (!box) {
          fail(`${name}: the player is not shown`);
          return;
        }
        const shot = PNG.sync.read(await page.screenshot({ clip: { x: box.x, y: box.y, width, height } }));
        const pixel = (x, y) => {
          const i = (y * shot.width + x) * 4;
          return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
        };
        for (const c of checkFrames.filter((c) => c.frame === frame)) {
          verdict.samples++;
          if (c.x !== undefined) {
            const got = pixel(c.x, c.y);
            if (!near(got, c.rgb)) fail(`${name}: ${c.what}: frame ${frame} at (${c.x}, ${c.y}) shows ${got}, not ${c.rgb}`);
          } else {
            let count = 0, top = -1, bottom = -1;
            for (let y = c.y0; y < c.y1; y++)
              for (let x = c.x0; x < c.x1; x++)
                if (near(pixel(x, y), c.rgb)) {
                  count++;
                  if (top < 0) top = y;
                  bottom = y;
                }
            // heightMin/heightMax: the rows from the first to the last that hold the colour.
            const height = top < 0 ? 0 : bottom - top + 1;
            if (c.heightMin !== undefined && (height < c.heightMin || height > c.heightMax))
              fail(`${name}: ${c.what}: frame ${frame}: ${c.rgb} spans ${height} rows, not ${c.heightMin} to ${c.heightMax}`);
            if (c.present && count < c.minPixels) fail(`${name}: ${c.what}: frame ${frame} has ${count} pixels of ${c.rgb}`);
            if (!c.present && count > 0) fail(`${name}: ${c.what}: frame ${frame} has ${count} pixels of ${c.rgb}`);
          }
        }
      }
      if (!lines.some((l) => l.includes("Used renderer: " + config.preferredRenderer + ")")))
        fail(`${name}: no console line names the renderer ${config.preferredRenderer}: ${JSON.stringify(lines)}`);
    } finally {
      await context.close();
      verdict.seconds[name] = (Date.now() - began) / 1000;
    }
  }

  for (const m of expect.movies) {
    verdict.movies++;
    await play(m.file, `${base}player.html?movie=${encodeURIComponent(m.file)}&w=${m.width}&h=${m.height}`, m.width,
      m.height, m.frameRate, [...m.probes, ...m.regions], (meta) => {
        const want = { width: m.width, height: m.height, frameRate: m.frameRate, numFrames: m.frames, swfVersion: m.version };
        for (const [key, value] of Object.entries(want))
          if (meta[key] !== value) fail(`${m.file}: metadata ${key} is ${meta[key]}, not ${value}`);
      });
  }
  for (const p of expect.pages || []) {
    verdict.movies++;
    await play(p.page, `${base}pages/${encodeURIComponent(p.page)}`, p.width, p.height, p.frameRate || 25, p.probes, null);
  }
} catch (e) {
  fail("browser: " + e.message);
} finally {
  if (browser) await browser.close();
  server.close();
}
verdict.ok = verdict.failures.length === 0;
console.log(JSON.stringify(verdict, null, 1));
process.exit(verdict.ok ? 0 : 1);
