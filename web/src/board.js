// A small chess board drawn with the pieces' Unicode glyphs: pieces are
// dragged (pointer events) or clicked square to square. In play mode a move
// goes to `onMove(from, to)`; in set-up mode pieces move freely, a piece
// dragged off the board is removed and one dragged from the palette is added.

const GLYPHS = { k: "\u265A", q: "\u265B", r: "\u265C", b: "\u265D", n: "\u265E", p: "\u265F" };
const FILES = "abcdefgh";

export function squareName(file, rank) {
  return FILES[file] + String(rank + 1);
}

// The placement field of a FEN as a map from square to piece ("wK", "bp").
export function placementOf(fen) {
  const squares = new Map();
  const rows = fen.split(" ")[0].split("/");
  rows.forEach((row, index) => {
    let file = 0;
    const rank = 7 - index;
    for (const c of row) {
      if (c >= "1" && c <= "8") {
        file += Number(c);
      } else {
        const colour = c === c.toUpperCase() ? "w" : "b";
        squares.set(squareName(file, rank), colour + c.toLowerCase());
        file += 1;
      }
    }
  });
  return squares;
}

export function placementFen(squares) {
  const rows = [];
  for (let rank = 7; rank >= 0; rank -= 1) {
    let row = "";
    let empty = 0;
    for (let file = 0; file < 8; file += 1) {
      const piece = squares.get(squareName(file, rank));
      if (!piece) {
        empty += 1;
        continue;
      }
      if (empty > 0) row += String(empty);
      empty = 0;
      row += piece[0] === "w" ? piece[1].toUpperCase() : piece[1];
    }
    if (empty > 0) row += String(empty);
    rows.push(row);
  }
  return rows.join("/");
}

export function pieceGlyph(piece) {
  const span = document.createElement("span");
  span.className = "piece " + (piece[0] === "w" ? "white" : "black");
  span.textContent = GLYPHS[piece[1]];
  return span;
}

export class Board {
  constructor(element, { interactive = true, onMove = null, onEdit = null } = {}) {
    this.element = element;
    this.interactive = interactive;
    this.onMove = onMove;
    this.onEdit = onEdit;
    this.flipped = false;
    this.editing = false;
    this.squares = new Map();
    this.highlight = [];
    this.selected = null;
    this.drag = null;
    this.build();
  }

  build() {
    this.element.innerHTML = "";
    this.cells = new Map();
    for (let row = 0; row < 8; row += 1) {
      for (let column = 0; column < 8; column += 1) {
        const cell = document.createElement("div");
        cell.className = "square " + ((row + column) % 2 === 0 ? "light" : "dark");
        this.element.appendChild(cell);
        this.cells.set(row * 8 + column, cell);
      }
    }
    if (this.interactive) {
      this.element.addEventListener("pointerdown", (event) => this.pointerDown(event));
      window.addEventListener("pointermove", (event) => this.pointerMove(event));
      window.addEventListener("pointerup", (event) => this.pointerUp(event));
    }
  }

  // The square under a cell index, as the board is turned.
  squareAt(index) {
    const row = Math.floor(index / 8);
    const column = index % 8;
    return this.flipped ? squareName(7 - column, row) : squareName(column, 7 - row);
  }

  setPosition(fen, highlight = []) {
    this.squares = placementOf(fen);
    this.highlight = highlight;
    this.render();
  }

  render() {
    for (const [index, cell] of this.cells) {
      const square = this.squareAt(index);
      cell.innerHTML = "";
      cell.dataset.square = square;
      cell.classList.toggle("marked", this.highlight.includes(square));
      cell.classList.toggle("selected", this.selected === square);
      const piece = this.squares.get(square);
      if (piece) cell.appendChild(pieceGlyph(piece));
    }
  }

  squareFromPoint(x, y) {
    const rect = this.element.getBoundingClientRect();
    if (x < rect.left || y < rect.top || x >= rect.right || y >= rect.bottom) return null;
    const column = Math.floor(((x - rect.left) / rect.width) * 8);
    const row = Math.floor(((y - rect.top) / rect.height) * 8);
    return this.squareAt(row * 8 + column);
  }

  // A drag from the palette (set-up mode): the piece follows the pointer.
  startPaletteDrag(piece, event) {
    this.beginDrag(piece, null, event);
  }

  beginDrag(piece, from, event) {
    const ghost = pieceGlyph(piece);
    ghost.classList.add("ghost");
    ghost.style.fontSize = `${this.element.getBoundingClientRect().width / 9}px`;
    document.body.appendChild(ghost);
    this.drag = { piece, from, ghost, startX: event.clientX, startY: event.clientY, moved: false };
    this.moveGhost(event);
  }

  moveGhost(event) {
    const { ghost } = this.drag;
    ghost.style.left = `${event.clientX}px`;
    ghost.style.top = `${event.clientY}px`;
  }

  pointerDown(event) {
    const square = this.squareFromPoint(event.clientX, event.clientY);
    if (!square) return;
    const piece = this.squares.get(square);
    if (this.selected && this.selected !== square && !this.editing) {
      const from = this.selected;
      this.selected = null;
      this.render();
      if (this.onMove) this.onMove(from, square);
      return;
    }
    if (!piece) return;
    event.preventDefault();
    this.beginDrag(piece, square, event);
  }

  pointerMove(event) {
    if (!this.drag) return;
    if (Math.abs(event.clientX - this.drag.startX) + Math.abs(event.clientY - this.drag.startY) > 4) this.drag.moved = true;
    this.moveGhost(event);
  }

  pointerUp(event) {
    if (!this.drag) return;
    const { piece, from, ghost, moved } = this.drag;
    ghost.remove();
    this.drag = null;
    const to = this.squareFromPoint(event.clientX, event.clientY);
    if (this.editing) {
      if (from) this.squares.delete(from);
      if (to) this.squares.set(to, piece);
      this.render();
      if (this.onEdit) this.onEdit();
      return;
    }
    if (!moved || to === from) {
      // A click: select the piece, the next click names the destination.
      this.selected = from;
      this.render();
      return;
    }
    if (to && from && this.onMove) this.onMove(from, to);
  }
}
