// Opens a written web album in Chromium and prints a JSON verdict.
//   node check-webalbum.mjs <album folder> <expect.json>
// expect.json: { "names": [...], "photoSizes": [[w, h], ...], "zoomSizes": [[w, h], ...],
//                "colors": [[r, g, b], ...], "tolerance": n }
// The folder is served on 127.0.0.1 (a free port); every request elsewhere is
// aborted and counted. Checks: each page loads with no console error and no
// failed request, every picture decodes at its expected size, the index lists
// one entry a photo in order with its exact name, "next" on the last page
// leads to photo0.html, a screen probe at each photo's centre shows its colour,
// and no script opens a dialog.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const [folderArg, expectArg] = process.argv.slice(2);
const verdict = { ok: false, failures: [], requests: 0, outside: 0, pages: 0 };
const fail = (text) => verdict.failures.push(text);

let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch (e) {
  console.log(JSON.stringify({ skip: "playwright-core is not installed: " + e.message }));
  process.exit(0);
}

const root = path.resolve(folderArg);
const expect = JSON.parse(fs.readFileSync(expectArg, "utf8"));
const types = { ".htm": "text/html", ".html": "text/html", ".css": "text/css", ".js": "text/javascript",
                ".jpg": "image/jpeg", ".png": "image/png", ".gif": "image/gif" };

// No charset in the header: each page's own declaration must hold.
const server = http.createServer((req, res) => {
  verdict.requests++;
  const rel = decodeURIComponent(new URL(req.url, "http://x").pathname);
  const file = path.resolve(root, "." + rel);
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file).toLowerCase()] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

// One pixel of a PNG screenshot of 1 x 1: the first row has no row above, so
// every filter leaves the first pixel as stored.
function pngPixel(png) {
  let pos = 8;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos);
    const type = png.toString("latin1", pos + 4, pos + 8);
    if (type === "IDAT") idat.push(png.subarray(pos + 8, pos + 8 + len));
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  return [raw[1], raw[2], raw[3]];
}

const userData = fs.mkdtempSync(path.join(os.tmpdir(), "qz-chromium-"));
let context;
try {
  context = await chromium.launchPersistentContext(userData, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1280, height: 1000 },
    deviceScaleFactor: 1,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  await context.route("**/*", (route) => {
    if (route.request().url().startsWith(base) || route.request().url().startsWith("data:")) return route.continue();
    verdict.outside++;
    fail("outside request: " + route.request().url());
    return route.abort();
  });
  const page = await context.newPage();
  let where = "";
  page.on("console", (msg) => { if (msg.type() === "error") fail(`${where}: console error: ${msg.text()}`); });
  page.on("pageerror", (err) => fail(`${where}: script error: ${err.message}`));
  page.on("dialog", (dialog) => {
    fail(`${where}: a script opened a dialog (${dialog.type()}) saying ${dialog.message()}`);
    dialog.dismiss().catch(() => {});
  });
  page.on("requestfailed", (req) => { if (req.url().startsWith(base)) fail(`${where}: failed request ${req.url()}`); });
  page.on("response", (res) => { if (res.status() >= 400) fail(`${where}: ${res.status()} for ${res.url()}`); });

  const images = () => page.$$eval("img", (imgs) => imgs.map((i) => ({
    src: i.getAttribute("src"), complete: i.complete, w: i.naturalWidth, h: i.naturalHeight })));
  const sizeIs = (img, size, what) => {
    if (!img || !img.complete || img.w !== size[0] || img.h !== size[1])
      fail(`${what}: picture ${img && img.src} is ${img && img.w} x ${img && img.h}, not ${size[0]} x ${size[1]}`);
  };

  // The index: the loop list and the zoom pictures.
  where = "index.htm";
  await page.goto(base + "index.htm", { waitUntil: "load" });
  verdict.pages++;
  const entries = await page.$$eval("#photos li", (lis) => lis.map((li) => ({
    id: li.getAttribute("data-id"), name: li.querySelector(".name").textContent,
    href: li.querySelector("a").getAttribute("href") })));
  if (JSON.stringify(entries.map((e) => e.name)) !== JSON.stringify(expect.names))
    fail("index lists " + JSON.stringify(entries.map((e) => e.name)) + ", not " + JSON.stringify(expect.names));
  entries.forEach((e, k) => {
    if (e.id !== String(k) || e.href !== `html/photo${k}.html`) fail(`index entry ${k} is ${JSON.stringify(e)}`);
  });
  const indexImages = await images();
  expect.zoomSizes.forEach((size, k) =>
    sizeIs(indexImages.find((i) => i.src === `zoom/photo${k}.jpg`), size, `zoom ${k}`));
  if ((await page.title()) !== expect.title) fail(`index title is ${await page.title()}`);

  // Every photo page.
  const count = expect.names.length;
  for (let n = 0; n < count; n++) {
    where = `html/photo${n}.html`;
    await page.goto(base + where, { waitUntil: "load" });
    verdict.pages++;
    const name = await page.$eval("#name", (h) => h.textContent);
    if (name !== expect.names[n]) fail(`${where}: name ${name}`);
    const photo = (await images()).find((i) => i.src === `../photos/${n}.jpg`);
    sizeIs(photo, expect.photoSizes[n], where);
    const box = await page.locator("#photo").boundingBox();
    if (box) {
      const x = Math.floor(box.x + box.width / 2);
      const y = Math.floor(box.y + box.height / 2);
      const shot = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
      const got = pngPixel(shot);
      const want = expect.colors[n];
      if (got.some((v, c) => Math.abs(v - want[c]) > (expect.tolerance || 12)))
        fail(`${where}: centre shows ${got}, not ${want}`);
    } else {
      fail(`${where}: the photo is not shown`);
    }
  }

  // "next" on the last page goes round to the first.
  where = `html/photo${count - 1}.html`;
  await page.goto(base + where, { waitUntil: "load" });
  await Promise.all([page.waitForURL("**/photo0.html"), page.click("#next")]);
  if (!page.url().endsWith("/html/photo0.html")) fail("next on the last page leads to " + page.url());
} catch (e) {
  fail("browser: " + e.message);
} finally {
  if (context) await context.close();
  server.close();
  fs.rmSync(userData, { recursive: true, force: true });
}
verdict.ok = verdict.failures.length === 0;
console.log(JSON.stringify(verdict));
