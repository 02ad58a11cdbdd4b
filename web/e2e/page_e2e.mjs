// The view's page in a real browser: headless Chromium driven by
// playwright-core against `quillmare view`. It loads the page, refuses a bad
// FEN with the engine's message, enters a middlegame, starts, sees the node
// count grow, hovers a node and reads its line, stops, saves the tree and
// opens the saved file. Exit status 77 (skipped) when no Chromium is found.
//
//   node page_e2e.mjs ENGINE OUTPUT_DIR
import { spawn } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { chromiumArgs, findChromium } from "./chromium.mjs";

const SKIPPED = 77;
const MIDDLEGAME = "r1bq1rk1/pp1nbppp/2p1p3/3n2B1/2BP4/2N1PN2/PP3PPP/2RQK2R w K - 0 10";
const GROW_MS = 3000;

const [engine, outputDir] = process.argv.slice(2);
if (!engine || !outputDir) {
  console.log("usage: node page_e2e.mjs ENGINE OUTPUT_DIR");
  process.exit(2);
}
mkdirSync(outputDir, { recursive: true });

function fail(message) {
  throw new Error(message);
}

// Starts the view on a free port; resolves with its address once it prints it.
function startView() {
  return new Promise((resolve, reject) => {
    const child = spawn(engine, ["view", "--port", "0"], { stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    const timer = setTimeout(() => reject(new Error(`the view printed no address: ${output}`)), 20000);
    child.stdout.on("data", (chunk) => {
      output += chunk.toString();
      const match = output.match(/http:\/\/[^\s/]+\//);
      if (match) {
        clearTimeout(timer);
        resolve({ child, url: match[0] });
      }
    });
    child.on("exit", (code) => reject(new Error(`the view ended (${code}): ${output}`)));
  });
}

function stopView(child) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      resolve(false);
    }, 10000);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      resolve(code === 0 && signal === null);
    });
    child.kill("SIGINT");
  });
}

async function nodeCount(page) {
  return Number(await page.locator("#nodes").getAttribute("data-count")) || 0;
}

async function main() {
  const executablePath = findChromium();
  if (!executablePath) {
    console.log("SKIPPED: no chromium on PATH (or in QUILLMARE_CHROMIUM)");
    return SKIPPED;
  }
  const { child, url } = await startView();
  let viewEndedCleanly = false;
  const browser = await chromium.launch({ executablePath, headless: true, args: chromiumArgs() });
  try {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1400, height: 900 } });
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(error.message));
    await page.goto(url);
    await page.waitForSelector("#board .square");

    // A bad FEN is refused with the engine's own message.
    await page.fill("#fen", "8/8/8/8 w - -");
    await page.click("#set-fen");
    await page.waitForFunction(() => document.getElementById("error").textContent.includes("invalid position"));

    await page.fill("#fen", MIDDLEGAME);
    await page.click("#set-fen");
    await page.waitForFunction(() => document.getElementById("error").textContent === "");
    await page.click("#start");
    await page.waitForFunction(() => Number(document.getElementById("nodes").dataset.count) > 0, null, { timeout: 30000 });
    const before = await nodeCount(page);
    const framesBefore = await page.evaluate(() => window.__viewStats.frames);
    await page.waitForTimeout(GROW_MS);
    const after = await nodeCount(page);
    const frames = (await page.evaluate(() => window.__viewStats.frames)) - framesBefore;
    if (!(after > before)) fail(`the node count did not grow: ${before} then ${after}`);
    const treeNodes = await page.evaluate(() => window.__viewStats.treeNodes);
    const renderMs = await page.evaluate(() => window.__viewStats.lastRenderMs);
    console.log(`nodes ${before} -> ${after} in ${GROW_MS} ms; ${(frames / (GROW_MS / 1000)).toFixed(1)} updates/s ` +
      `at ${treeNodes} tree nodes (last update drawn in ${renderMs.toFixed(1)} ms)`);

    // Hover a node of the principal line: the tip shows the line to it.
    const index = await page.evaluate(() => window.__view.principalIndex(3));
    if (index < 0) fail("no principal line in the tree");
    const centre = await page.evaluate((i) => window.__view.nodeCentre(i), index);
    if (!centre) fail("the principal line's node is not drawn");
    const box = await page.locator("#tree").boundingBox();
    await page.mouse.move(box.x + centre.x, box.y + centre.y);
    await page.waitForSelector("#tip:not([hidden])");
    const line = (await page.textContent("#tip-line")).trim();
    if (!/[a-hNBRQKO]/.test(line) || line === "(root)") fail(`the hovered node shows no line: "${line}"`);
    console.log(`hovered line: ${line}`);
    await page.screenshot({ path: join(outputDir, "view.png") });

    await page.click("#stop");
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("stopped"));
    const downloadWaited = page.waitForEvent("download");
    await page.click("#save");
    const download = await downloadWaited;
    const saved = join(outputDir, "saved-tree.json");
    await download.saveAs(saved);
    const tree = JSON.parse(readFileSync(saved, "utf8"));
    if (tree.kind !== "tree" || !(tree.nodes.length > 1)) fail("the saved file holds no tree");

    await page.setInputFiles("#open-file", saved);
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("opened"));
    const shown = await page.evaluate(() => window.__view.nodes());
    if (shown !== tree.nodes.length) fail(`the opened tree shows ${shown} nodes, the file holds ${tree.nodes.length}`);
    if (problems.length > 0) fail(`the page threw: ${problems.join("; ")}`);
    console.log(`saved and opened a tree of ${tree.nodes.length} nodes`);
  } finally {
    await browser.close();
    viewEndedCleanly = await stopView(child);
  }
  if (!viewEndedCleanly) fail("the view did not end cleanly on SIGINT");
  return 0;
}

main().then(
  (status) => {
    if (status === 0) console.log("the page passed");
    process.exit(status);
  },
  (error) => {
    console.log(`FAILED: ${error.message}`);
    process.exit(1);
  },
);
