// The screenshot of docs/view.md: the view on a middlegame with 4 threads,
// a node of the principal line hovered.
//
//   node docs_screenshot.mjs ENGINE OUTPUT.png [exact|strong]
import { spawn } from "node:child_process";
import { chromium } from "playwright-core";
import { chromiumArgs, findChromium } from "./chromium.mjs";

const [engine, output, mode = "exact"] = process.argv.slice(2);
const MIDDLEGAME = "r1bq1rk1/pp1nbppp/2p1p3/3n2B1/2BP4/2N1PN2/PP3PPP/2RQK2R w K - 0 10";
const SEARCH_MS = 4000;

const child = spawn(engine, ["view", "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((resolve) => {
  let text = "";
  child.stdout.on("data", (chunk) => {
    text += chunk.toString();
    const match = text.match(/http:\/\/[^\s/]+\//);
    if (match) resolve(match[0]);
  });
});
const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs() });
try {
  const page = await (await browser.newContext({ viewport: { width: 1400, height: 900 } })).newPage();
  await page.goto(url);
  await page.fill("#fen", MIDDLEGAME);
  await page.click("#set-fen");
  await page.selectOption("#opt-mode", mode);
  await page.fill("#opt-threads", "4");
  await page.dispatchEvent("#opt-threads", "change");
  await page.click("#start");
  await page.waitForTimeout(SEARCH_MS);
  if (mode === "exact") {
    const index = await page.evaluate(() => window.__view.principalIndex(4));
    const centre = await page.evaluate((i) => window.__view.nodeCentre(i), index);
    const box = await page.locator("#tree").boundingBox();
    await page.mouse.move(box.x + centre.x, box.y + centre.y);
    await page.waitForTimeout(300);
  }
  await page.screenshot({ path: output });
} finally {
  await browser.close();
  child.kill("SIGINT");
}
