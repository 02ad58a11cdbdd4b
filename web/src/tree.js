// The tree drawn as an icicle on a canvas: the chosen node across the top,
// each row one ply deeper, a node as wide as its share of its parent's visits,
// its children left to right in the order the search ranks them, coloured by
// its value for White, the principal line outlined.

export const FIELDS = ["move", "parent", "visits", "value", "probe", "depth", "rank", "children", "state", "closed", "principal"];
const ROW_HEIGHT = 24;
const MAX_ROWS = 14;
const LABEL_WIDTH = 30;
const MATE_BOUND = 31950;
const VALUE_SCALE = 150;

// The rows of a snapshot as objects, with their children in the search's order.
export function readNodes(snapshot) {
  const nodes = snapshot.nodes.map((row, index) => {
    const node = { index, kids: [] };
    FIELDS.forEach((name, k) => {
      node[name] = row[k];
    });
    return node;
  });
  for (const node of nodes) {
    if (node.parent >= 0 && node.parent < nodes.length) nodes[node.parent].kids.push(node);
  }
  for (const node of nodes) node.kids.sort((a, b) => a.rank - b.rank);
  return nodes;
}

// The value as White sees it: a node's value is the mover's into it, and the
// side to move at the root moves into the nodes of odd depth.
export function whiteValue(node, rootTurn) {
  if (node.value === null || node.value === undefined) return null;
  const moverIsWhite = (node.depth % 2 === 1) === (rootTurn === "w");
  return moverIsWhite ? node.value : -node.value;
}

export function scoreText(value) {
  if (value === null || value === undefined) return "–";
  if (Math.abs(value) > MATE_BOUND) {
    const plies = 32000 - Math.abs(value);
    return (value > 0 ? "#" : "#-") + String(Math.ceil((plies + 1) / 2));
  }
  return (value >= 0 ? "+" : "") + (value / 100).toFixed(2);
}

function mix(a, b, t) {
  return a.map((x, i) => Math.round(x + (b[i] - x) * t));
}

const WHITE_GOOD = [70, 130, 200];
const EVEN = [176, 176, 168];
const BLACK_GOOD = [190, 70, 55];

export function valueColour(value) {
  if (value === null) return "rgb(225, 222, 210)";
  if (Math.abs(value) > MATE_BOUND) return value > 0 ? "rgb(20, 80, 170)" : "rgb(150, 20, 20)";
  const t = Math.tanh(value / VALUE_SCALE);
  const rgb = t >= 0 ? mix(EVEN, WHITE_GOOD, t) : mix(EVEN, BLACK_GOOD, -t);
  return `rgb(${rgb[0]}, ${rgb[1]}, ${rgb[2]})`;
}

export class TreeView {
  constructor(canvas) {
    this.canvas = canvas;
    this.rects = [];
    this.nodes = [];
    this.top = 0;
  }

  // `labelOf(node)` names a node's move (the page gives SAN).
  draw(nodes, top, rootTurn, labelOf = (node) => node.move) {
    this.nodes = nodes;
    this.top = top;
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.parentElement.clientWidth;
    const height = ROW_HEIGHT * MAX_ROWS;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      canvas.style.width = `${width}px`;
      canvas.style.height = `${height}px`;
    }
    const context = canvas.getContext("2d");
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, width, height);
    context.font = "11px system-ui, sans-serif";
    context.textBaseline = "middle";
    this.rects = [];
    if (nodes.length === 0 || !nodes[top]) return;
    const pending = [[nodes[top], 0, width, 0]];
    const outlined = [];
    while (pending.length > 0) {
      const [node, x, w, row] = pending.pop();
      const y = row * ROW_HEIGHT;
      const value = whiteValue(node, rootTurn);
      context.fillStyle = valueColour(value);
      const drawnWidth = Math.max(w - 1, 0.5);
      context.fillRect(x, y, drawnWidth, ROW_HEIGHT - 2);
      if (node.state === "inflight") {
        context.fillStyle = "rgba(255, 210, 40, 0.75)";
        context.fillRect(x, y + ROW_HEIGHT - 7, drawnWidth, 5);
      } else if (node.state === "recycled") {
        context.fillStyle = "rgba(0, 0, 0, 0.25)";
        context.fillRect(x, y, drawnWidth, 3);
      }
      if (node.principal) outlined.push([x, y, drawnWidth]);
      if (w >= LABEL_WIDTH) {
        context.fillStyle = value !== null && Math.abs(Math.tanh(value / VALUE_SCALE)) > 0.6 ? "#fff" : "#222";
        const label = node.move === "" ? "root" : labelOf(node);
        context.fillText(w > 70 ? `${label} ${scoreText(value)}` : label, x + 3, y + ROW_HEIGHT / 2 - 1, w - 5);
      }
      this.rects.push([x, y, drawnWidth, ROW_HEIGHT - 2, node.index]);
      if (row + 1 >= MAX_ROWS || node.kids.length === 0) continue;
      let shown = 0;
      for (const kid of node.kids) shown += kid.visits;
      const total = Math.max(node.visits, shown, 1);
      let left = x;
      for (const kid of node.kids) {
        const kidWidth = (w * Math.max(kid.visits, 0.5)) / total;
        if (kidWidth >= 0.4) pending.push([kid, left, kidWidth, row + 1]);
        left += kidWidth;
      }
    }
    context.strokeStyle = "#e0a800";
    context.lineWidth = 2;
    for (const [x, y, w] of outlined) context.strokeRect(x + 1, y + 1, Math.max(w - 2, 1), ROW_HEIGHT - 4);
  }

  // The node drawn under the point, or null.
  nodeAt(x, y) {
    for (let i = this.rects.length - 1; i >= 0; i -= 1) {
      const [rx, ry, rw, rh, index] = this.rects[i];
      if (x >= rx && x < rx + Math.max(rw, 1) && y >= ry && y < ry + rh) return this.nodes[index];
    }
    return null;
  }

  // Where a node is drawn (the page's tests hover it): its centre in the canvas.
  centreOf(index) {
    const rect = this.rects.find((r) => r[4] === index);
    return rect ? { x: rect[0] + rect[2] / 2, y: rect[1] + rect[3] / 2 } : null;
  }
}
