// The live view's page: the position, the options, start and stop, the tree
// as it grows (a stream of snapshots), the root moves, save and open.
import { Chess } from "chess.js";
import { Board, pieceGlyph, placementFen } from "./board.js";
import { TreeView, readNodes, scoreText, whiteValue } from "./tree.js";
import "./style.css";

const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const SNAPSHOT_NODES = 2000;
const $ = (id) => document.getElementById(id);

const state = {
  baseFen: "", // empty: the start position
  game: new Chess(),
  snapshot: null,
  nodes: [],
  focus: [], // moves from the tree's root to the node on top (live: asked of the server)
  fileTop: 0, // a saved tree: the node on top
  fromFile: false,
  stream: null,
  searching: false,
  mode: "exact",
  frames: [],
  renderMs: 0,
};
window.__viewStats = { frames: 0, lastRenderMs: 0, treeNodes: 0 };

function fullFen(fen) {
  const fields = fen.trim().split(/\s+/);
  while (fields.length < 4) fields.push("-");
  if (fields.length < 6) fields.push("0", "1");
  return fields.slice(0, 6).join(" ");
}

function showError(message) {
  $("error").textContent = message || "";
}

async function api(path, body) {
  const options = body === undefined ? {} : { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) };
  const response = await fetch(path, options);
  let data = {};
  try {
    data = await response.json();
  } catch {
    data = {};
  }
  if (!response.ok) throw new Error(data.error || `${response.status} ${response.statusText}`);
  return data;
}

// --- the board and the position ---------------------------------------------------

const board = new Board($("board"), {
  onMove: (from, to) => playBoardMove(from, to),
});
const tipBoard = new Board($("tip-board"), { interactive: false });

function uciMoves() {
  return state.game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ""));
}

function showPosition() {
  const history = state.game.history({ verbose: true });
  const last = history[history.length - 1];
  board.setPosition(state.game.fen(), last ? [last.from, last.to] : []);
  $("fen").value = state.game.fen();
  const sans = state.game.history();
  const start = new Chess(fullFen(state.baseFen || START_FEN));
  let number = start.moveNumber();
  let white = start.turn() === "w";
  let text = white ? "" : `${number}… `;
  for (const san of sans) {
    if (white) text += `${number}. `;
    text += `${san} `;
    if (!white) number += 1;
    white = !white;
  }
  $("game-moves").textContent = text.trim();
}

// Sends the position to the engine; the page follows only what it accepted.
async function sendPosition(baseFen, game) {
  const moves = game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ""));
  await api("/api/position", { fen: baseFen, moves });
  state.baseFen = baseFen;
  state.game = game;
  showError("");
  showPosition();
  if (!state.searching) clearTree();
}

function gameFrom(fen, moves) {
  const game = fen ? new Chess(fullFen(fen), { skipValidation: true }) : new Chess();
  for (const move of moves) game.move(move);
  return game;
}

async function playBoardMove(from, to) {
  const game = gameFrom(state.baseFen, uciMoves());
  const piece = game.get(from);
  const promotion = piece && piece.type === "p" && (to[1] === "8" || to[1] === "1") ? "q" : undefined;
  try {
    game.move({ from, to, promotion });
  } catch {
    showPosition();
    return;
  }
  await updatePosition(state.baseFen, game);
}

async function updatePosition(baseFen, game) {
  const wasSearching = state.searching;
  try {
    await sendPosition(baseFen, game);
    if (wasSearching) await start();
  } catch (error) {
    showError(error.message);
    showPosition();
  }
}

$("set-fen").addEventListener("click", async () => {
  const fen = $("fen").value.trim();
  try {
    // The engine judges the position: its refusal is shown as it gave it.
    await api("/api/position", { fen });
  } catch (error) {
    showError(error.message);
    return;
  }
  let game;
  try {
    game = new Chess(fullFen(fen), { skipValidation: true });
  } catch (error) {
    showError(`the board cannot show this position: ${error.message}`);
    return;
  }
  await updatePosition(fen, game);
});

$("play-moves").addEventListener("click", async () => {
  const text = $("moves").value.replace(/\{[^}]*\}/g, " ").replace(/\d+\.(\.\.)?/g, " ");
  const game = gameFrom(state.baseFen, uciMoves());
  for (const token of text.split(/\s+/).filter((t) => t && !/^(1-0|0-1|1\/2-1\/2|\*)$/.test(t))) {
    try {
      if (/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(token)) {
        game.move({ from: token.slice(0, 2), to: token.slice(2, 4), promotion: token[4] });
      } else {
        game.move(token);
      }
    } catch {
      showError(`illegal move ${token}`);
      return;
    }
  }
  $("moves").value = "";
  await updatePosition(state.baseFen, game);
});

$("undo").addEventListener("click", async () => {
  const moves = uciMoves();
  moves.pop();
  await updatePosition(state.baseFen, gameFrom(state.baseFen, moves));
});
$("startpos").addEventListener("click", () => updatePosition("", new Chess()));
$("flip").addEventListener("click", () => {
  board.flipped = !board.flipped;
  board.render();
});

// Set-up mode: pieces are dragged freely; the palette adds pieces.
const palette = $("palette");
for (const colour of ["w", "b"]) {
  for (const kind of ["k", "q", "r", "b", "n", "p"]) {
    const piece = colour + kind;
    const glyph = pieceGlyph(piece);
    glyph.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      board.startPaletteDrag(piece, event);
    });
    palette.appendChild(glyph);
  }
}
$("edit").addEventListener("change", () => {
  board.editing = $("edit").checked;
  $("edit-tools").hidden = !board.editing;
  palette.hidden = !board.editing;
  if (board.editing) $("edit-side").value = state.game.turn();
});
$("edit-clear").addEventListener("click", () => {
  board.squares = new Map();
  board.render();
});
$("edit-done").addEventListener("click", async () => {
  const placement = placementFen(board.squares);
  const fen = `${placement} ${$("edit-side").value} ${castlingOf(board.squares)} - 0 1`;
  $("fen").value = fen;
  $("edit").checked = false;
  $("edit").dispatchEvent(new Event("change"));
  $("set-fen").click();
});

// The castling rights the set-up placement still allows.
function castlingOf(squares) {
  let rights = "";
  if (squares.get("e1") === "wk") {
    if (squares.get("h1") === "wr") rights += "K";
    if (squares.get("a1") === "wr") rights += "Q";
  }
  if (squares.get("e8") === "bk") {
    if (squares.get("h8") === "br") rights += "k";
    if (squares.get("a8") === "br") rights += "q";
  }
  return rights || "-";
}

// --- options ------------------------------------------------------------------

function sendOptions() {
  state.pendingOptions = sendOptionsNow();
  return state.pendingOptions;
}

async function sendOptionsNow() {
  const body = {
    mode: $("opt-mode").value,
    threads: Number($("opt-threads").value),
    probeDepth: Number($("opt-probe").value),
    multiPv: Number($("opt-multipv").value),
    hash: Number($("opt-hash").value),
  };
  const wasSearching = state.searching;
  try {
    // The engine stops a running search to take the options: it starts again with them.
    const reply = await api("/api/options", body);
    state.mode = reply.mode;
    showError((reply.messages || []).join("; "));
    showMode();
    if (wasSearching) await start();
  } catch (error) {
    showError(error.message);
  }
}
for (const id of ["opt-mode", "opt-threads", "opt-probe", "opt-multipv", "opt-hash"]) {
  $(id).addEventListener("change", sendOptions);
}

function showMode() {
  const strong = state.mode === "strong";
  $("tree-panel").hidden = strong;
  $("strong-panel").hidden = !strong;
  $("root-panel").hidden = strong;
}

// --- search -------------------------------------------------------------------

async function start() {
  try {
    // Options on their way go first: taking them would stop this search.
    if (state.pendingOptions) await state.pendingOptions;
    state.fromFile = false;
    state.strongLines = new Map();
    await api("/api/go", {});
    state.searching = true;
    setStatus("searching");
    openStream();
  } catch (error) {
    showError(error.message);
  }
}

async function stop() {
  try {
    const reply = await api("/api/stop", {});
    state.searching = false;
    setStatus(reply.bestmove ? `stopped — best move ${reply.bestmove}` : "stopped");
    // One more snapshot: the tree as the search left it.
    await refreshOnce();
    closeStream();
  } catch (error) {
    showError(error.message);
  }
}

function setStatus(text) {
  $("status").textContent = text;
  $("start").disabled = state.searching;
  $("stop").disabled = !state.searching;
}

$("start").addEventListener("click", start);
$("stop").addEventListener("click", stop);

function streamQuery() {
  const params = new URLSearchParams({ nodes: String(SNAPSHOT_NODES) });
  if (state.focus.length > 0) params.set("focus", state.focus.join(","));
  return params.toString();
}

function openStream() {
  closeStream();
  const stream = new EventSource(`/api/stream?${streamQuery()}`);
  stream.onmessage = (event) => show(JSON.parse(event.data));
  state.stream = stream;
}

function closeStream() {
  if (state.stream) state.stream.close();
  state.stream = null;
}

async function refreshOnce() {
  try {
    show(await api(`/api/snapshot?${streamQuery()}`));
  } catch (error) {
    showError(error.message);
  }
}

// --- showing a snapshot -----------------------------------------------------------

const treeView = new TreeView($("tree"));

function clearTree() {
  state.snapshot = null;
  state.nodes = [];
  state.focus = [];
  treeView.draw([], 0, "w");
  $("root-moves").querySelector("tbody").innerHTML = "";
  $("principal").textContent = "";
  $("crumbs").textContent = "";
}

function rootTurn(snapshot) {
  return (snapshot.rootFen || "").split(" ")[1] === "b" ? "b" : "w";
}

function show(snapshot) {
  const began = performance.now();
  state.snapshot = snapshot;
  if (snapshot.kind === "strong") {
    showStrong(snapshot);
  } else {
    state.nodes = readNodes(snapshot);
    drawTree();
    showRootMoves(snapshot);
    showFigures(snapshot.figures);
  }
  const now = performance.now();
  state.frames.push(now);
  while (state.frames.length > 0 && now - state.frames[0] > 2000) state.frames.shift();
  $("ups").textContent = (state.frames.length / 2).toFixed(1);
  window.__viewStats.frames += 1;
  window.__viewStats.lastRenderMs = now - began;
  window.__viewStats.treeNodes = snapshot.figures ? snapshot.figures.nodes : 0;
  if (snapshot.running === false && state.searching && !state.checking) checkSearchEnded();
}

// A snapshot taken while no search ran: the search may have ended on its own
// (a mate, a full tree), or not have begun yet.
async function checkSearchEnded() {
  state.checking = true;
  try {
    const current = await api("/api/state");
    if (!current.searching && state.searching) {
      state.searching = false;
      setStatus(current.bestmove ? `search ended — best move ${current.bestmove}` : "search ended");
      closeStream();
    }
  } catch {
    // the next snapshot asks again
  } finally {
    state.checking = false;
  }
}

// The SAN of a node's move, from the position of its parent, kept by path
// from one snapshot to the next.
const sanCache = { rootFen: "", entries: new Map() };
const SAN_CACHE_LIMIT = 50000;

function positionEntry(path) {
  const key = path.join(" ");
  let entry = sanCache.entries.get(key);
  if (entry) return entry;
  if (path.length === 0) {
    entry = { fen: fullFen(sanCache.rootFen), san: "" };
  } else {
    const parent = positionEntry(path.slice(0, -1));
    const move = path[path.length - 1];
    entry = { fen: parent.fen, san: move };
    try {
      const game = new Chess(parent.fen, { skipValidation: true });
      const made = game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
      entry = { fen: game.fen(), san: made.san };
    } catch {
      // not legal there: the coordinate text stays
    }
  }
  sanCache.entries.set(key, entry);
  return entry;
}

function sanOf(node) {
  if (state.snapshot.rootFen !== sanCache.rootFen || sanCache.entries.size > SAN_CACHE_LIMIT) {
    sanCache.rootFen = state.snapshot.rootFen;
    sanCache.entries = new Map();
  }
  return positionEntry(pathTo(node.index)).san;
}

function drawTree() {
  const snapshot = state.snapshot;
  if (!snapshot || snapshot.kind !== "tree") return;
  const top = state.fromFile ? state.fileTop : 0;
  treeView.draw(state.nodes, top, rootTurn(snapshot), sanOf);
  const path = pathTo(top);
  $("crumbs").textContent = path.length > 0 ? `root › ${sanLine(path).join(" ")}` : "root";
  $("back").disabled = path.length === 0;
  $("principal").textContent = snapshot.principalLine ? `Principal line: ${sanLine(snapshot.principalLine.split(" ")).join(" ")}` : "";
  if (hover) showTip();
}

function fmt(n) {
  if (n === undefined || n === null) return "–";
  if (n >= 1e6) return `${(n / 1e6).toFixed(2)} M`;
  if (n >= 1e4) return `${(n / 1e3).toFixed(1)} k`;
  return String(n);
}

function showFigures(figures) {
  if (!figures) return;
  $("eps-label").textContent = figures.nodesPerSecond !== undefined ? "nodes/s" : "expansions/s";
  $("eps").textContent = fmt(figures.expansionsPerSecond ?? figures.nodesPerSecond);
  $("nodes").textContent = fmt(figures.nodes);
  $("nodes").dataset.count = String(figures.nodes);
  $("expansions").textContent = fmt(figures.expansions ?? 0);
  $("depth").textContent = String(figures.depth ?? "–");
  $("hash").textContent = `${((figures.hashPermille || 0) / 10).toFixed(1)} %`;
}

// Moves from the snapshot's root position, in SAN where they are legal there.
function sanLine(moves, fen = state.snapshot ? state.snapshot.rootFen : START_FEN) {
  const out = [];
  let game;
  try {
    game = new Chess(fullFen(fen), { skipValidation: true });
  } catch {
    return moves;
  }
  for (const move of moves) {
    if (!move) continue;
    try {
      out.push(game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] }).san);
    } catch {
      out.push(move);
      break;
    }
  }
  return out;
}

function showRootMoves(snapshot) {
  const body = $("root-moves").querySelector("tbody");
  body.innerHTML = "";
  const turn = rootTurn(snapshot);
  (snapshot.rootMoves || []).slice(0, 12).forEach((move, index) => {
    const row = document.createElement("tr");
    const [win, draw, loss] = move.wdl;
    const line = sanLine(move.line.split(" "));
    // The root move's value is its mover's: the side to move at the root.
    const forWhite = turn === "w" ? move.value : -move.value;
    row.innerHTML = `<td>${index + 1}</td><td class="move">${line[0] || move.move}</td><td>${scoreText(forWhite)}</td>
      <td><div class="wdl" title="win ${win / 10} %, draw ${draw / 10} %, loss ${loss / 10} % for the side to move">
      <span class="w" style="width:${win / 10}%"></span><span class="d" style="width:${draw / 10}%"></span><span class="l" style="width:${loss / 10}%"></span></div></td>
      <td>${fmt(move.visits)}</td><td class="line">${line.slice(1).join(" ")}</td>`;
    body.appendChild(row);
  });
}

function showStrong(snapshot) {
  state.mode = "strong";
  showMode();
  const body = $("strong-lines").querySelector("tbody");
  body.innerHTML = "";
  // A saved file names its position; a live search is the board's.
  const fen = snapshot.rootFen ? fullFen(snapshot.rootFen) : state.game.fen();
  const turn = fen.split(" ")[1] === "b" ? "b" : "w";
  // Every iteration's line, the deepest first, as the stream brings them.
  if (!state.strongLines) state.strongLines = new Map();
  for (const line of snapshot.lines || []) state.strongLines.set(line.depth, line);
  const lines = [...state.strongLines.values()].sort((a, b) => b.depth - a.depth);
  for (const line of lines) {
    const row = document.createElement("tr");
    // The search scores for the side to move; the page shows White's view.
    const sign = turn === "w" ? 1 : -1;
    const score = line.score.mate !== undefined ? `#${sign * line.score.mate}` : scoreText(sign * line.score.cp);
    row.innerHTML = `<td>${line.depth}</td><td>${line.seldepth}</td><td>${score}</td><td class="line">${sanLine(line.line.split(" "), fen).join(" ")}</td>`;
    body.appendChild(row);
  }
  showFigures(snapshot.figures);
}

// --- the tree: hover, focus, back ---------------------------------------------------

// The moves from the tree's root to a node of the snapshot.
function pathTo(index) {
  const moves = [];
  let node = state.nodes[index];
  while (node && node.parent >= 0) {
    moves.unshift(node.move);
    node = state.nodes[node.parent];
  }
  return (state.fromFile ? [] : [...(state.snapshot.focus || [])]).concat(moves);
}

const canvas = $("tree");
// Where the pointer rests on the tree: the tip follows the snapshots there.
let hover = null;
canvas.addEventListener("mousemove", (event) => {
  hover = { clientX: event.clientX, clientY: event.clientY };
  showTip();
});

function showTip() {
  const tip = $("tip");
  if (!hover || !state.snapshot || state.snapshot.kind !== "tree") {
    tip.hidden = true;
    return;
  }
  const rect = canvas.getBoundingClientRect();
  const node = treeView.nodeAt(hover.clientX - rect.left, hover.clientY - rect.top);
  if (!node) {
    tip.hidden = true;
    return;
  }
  const path = pathTo(node.index);
  const fen = state.snapshot.rootFen;
  const game = new Chess(fullFen(fen), { skipValidation: true });
  const sans = [];
  let last = null;
  for (const move of path) {
    try {
      last = game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
      sans.push(last.san);
    } catch {
      sans.push(move);
      break;
    }
  }
  tipBoard.setPosition(game.fen(), last ? [last.from, last.to] : []);
  $("tip-line").textContent = sans.length > 0 ? sans.join(" ") : "(root)";
  const value = whiteValue(node, rootTurn(state.snapshot));
  const probe = node.probe === null ? null : whiteValue({ ...node, value: node.probe }, rootTurn(state.snapshot));
  $("tip-figures").innerHTML =
    `value <b>${scoreText(value)}</b> · probe ${scoreText(probe)} · visits ${fmt(node.visits)}<br>` +
    `depth ${node.depth} · rank ${node.rank + 1} · ${node.children} children · ${node.state}${node.closed ? " (closed)" : ""}${node.principal ? " · principal line" : ""}`;
  tip.hidden = false;
  const x = Math.min(hover.clientX + 16, window.innerWidth - tip.offsetWidth - 8);
  const y = Math.min(hover.clientY + 16, window.innerHeight - tip.offsetHeight - 8);
  tip.style.left = `${x}px`;
  tip.style.top = `${y}px`;
}
canvas.addEventListener("mouseleave", () => {
  hover = null;
  $("tip").hidden = true;
});
canvas.addEventListener("click", (event) => {
  const rect = canvas.getBoundingClientRect();
  const node = treeView.nodeAt(event.clientX - rect.left, event.clientY - rect.top);
  if (!node || node.kids.length === 0) return;
  focusOn(node.index);
});
$("back").addEventListener("click", () => {
  if (state.fromFile) {
    const top = state.nodes[state.fileTop];
    if (top && top.parent >= 0) state.fileTop = top.parent;
    drawTree();
    return;
  }
  state.focus = state.focus.slice(0, -1);
  refocus();
});

function focusOn(index) {
  if (state.fromFile) {
    state.fileTop = index;
    drawTree();
    return;
  }
  state.focus = pathTo(index);
  refocus();
}

function refocus() {
  if (state.searching) {
    openStream();
  } else {
    refreshOnce();
  }
}

// --- save and open ------------------------------------------------------------------

$("save").addEventListener("click", () => {
  if (!state.snapshot) {
    showError("no tree to save yet");
    return;
  }
  const blob = new Blob([JSON.stringify(state.snapshot)], { type: "application/json" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "quillmare-tree.json";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
});

$("open-file").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (!file) return;
  let snapshot;
  try {
    snapshot = JSON.parse(await file.text());
  } catch {
    showError("the file is not a saved tree");
    return;
  }
  if (!snapshot || (snapshot.kind !== "tree" && snapshot.kind !== "strong")) {
    showError("the file is not a saved tree");
    return;
  }
  closeStream();
  if (state.searching) await stop();
  state.fromFile = true;
  state.fileTop = 0;
  showError("");
  setStatus(`opened ${file.name}`);
  if (snapshot.kind === "tree") {
    state.mode = "exact";
    showMode();
  }
  state.strongLines = new Map();
  show(snapshot);
});

// --- start-up ---------------------------------------------------------------------

async function init() {
  showPosition();
  try {
    const current = await api("/api/state");
    const options = current.options;
    $("opt-mode").value = options.mode;
    $("opt-threads").value = options.threads;
    $("opt-probe").value = options.probeDepth;
    $("opt-multipv").value = options.multiPv;
    $("opt-hash").value = options.hash;
    state.mode = options.mode;
    showMode();
    if (current.searching) {
      state.searching = true;
      setStatus("searching");
      openStream();
    } else {
      await refreshOnce();
    }
  } catch (error) {
    showError(error.message);
  }
}

window.__view = {
  nodeCentre: (index) => treeView.centreOf(index),
  nodes: () => state.nodes.length,
  // The node of the principal line `depth` plies down (or the deepest shown).
  principalIndex: (depth = 1) => {
    let found = -1;
    for (const node of state.nodes) {
      if (node.index > 0 && node.principal && node.depth <= depth && treeView.centreOf(node.index)) found = node.index;
    }
    return found;
  },
};

init();
