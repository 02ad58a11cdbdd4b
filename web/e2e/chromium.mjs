// Where the tests find the browser and how they start it.
import { accessSync, constants } from "node:fs";
import { delimiter, join } from "node:path";

// QUILLMARE_CHROMIUM, else chromium (or its other names) on PATH; null when none.
export function findChromium() {
  const candidates = [];
  if (process.env.QUILLMARE_CHROMIUM) candidates.push(process.env.QUILLMARE_CHROMIUM);
  for (const dir of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) candidates.push(join(dir, name));
  }
  for (const path of candidates) {
    try {
      accessSync(path, constants.X_OK);
      return path;
    } catch {
      // not there
    }
  }
  return null;
}

// Headless on a closed network: no background connections. The sandbox is
// left out only for root, where Chromium will not start with it.
export function chromiumArgs() {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return args;
}
