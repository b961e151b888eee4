// Text layout over a baked atlas's JSON: quads in pixels (y down) with
// their atlas coordinates, kerning pairs applied. Used by the page and, for
// the same quads, by the test that draws them on the CPU.
//
// A block is { text, height, x, y }: height is the text height in pixels
// (ascent - descent, as the bake's --size), (x, y) the top-left of its first
// line. '\n' starts a new line; a code point the atlas lacks draws as '?'.

const NEWLINE = 10;
const FALLBACK = 63;  // '?'

function indexAtlas(atlas) {
  const glyphs = new Map(atlas.glyphs.map((g) => [g.codepoint, g]));
  const kerning = new Map(atlas.kerning.map((k) => [k.first * 0x110000 + k.second, k.advance]));
  return { glyphs, kerning };
}

// Quads of one block: { x0, y0, x1, y1, u0, v0, u1, v1, codepoint }.
export function layoutBlock(atlas, block, index = indexAtlas(atlas)) {
  const font = atlas.font;
  const em = block.height / (font.ascent - font.descent);  // px per em
  const quads = [];
  let penX = block.x;
  let baseline = block.y + font.ascent * em;
  let previous = null;
  for (const ch of block.text) {
    const code = ch.codePointAt(0);
    if (code === NEWLINE) {
      penX = block.x;
      baseline += font.lineHeight * em;
      previous = null;
      continue;
    }
    const glyph = index.glyphs.get(code) || index.glyphs.get(FALLBACK);
    if (!glyph) continue;
    if (previous !== null) penX += (index.kerning.get(previous * 0x110000 + glyph.codepoint) || 0) * em;
    const p = glyph.planeBounds, a = glyph.atlasBounds;
    if (p && a) {
      quads.push({
        x0: penX + p.left * em, x1: penX + p.right * em,
        y0: baseline - p.top * em, y1: baseline - p.bottom * em,
        u0: a.left / atlas.atlas.width, u1: a.right / atlas.atlas.width,
        v0: a.top / atlas.atlas.height, v1: a.bottom / atlas.atlas.height,
        codepoint: glyph.codepoint,
      });
    }
    penX += glyph.advance * em;
    previous = glyph.codepoint;
  }
  return quads;
}

export function layoutBlocks(atlas, blocks) {
  const index = indexAtlas(atlas);
  return blocks.flatMap((b) => layoutBlock(atlas, b, index));
}

// The paragraph the page draws, in a viewport of SAMPLE_SIZE pixels.
export const SAMPLE_SIZE = { width: 720, height: 360 };
export const SAMPLE_BLOCKS = [
  { text: 'Baked MSDF text, drawn with WebGL 2', height: 40, x: 16, y: 10 },
  { text: 'The quick brown fox jumps over the lazy dog.\n' +
          'Pack my box with five dozen liquor jugs: 0123456789\n' +
          'Größe, façade, señor, Ærø, naïve - ¿qué? ¡sí! © ® ±', height: 24, x: 16, y: 64 },
  { text: 'Small text at 12 px stays legible and boxless: AVATAR Tokyo Wave', height: 12, x: 16, y: 170 },
  { text: 'Large: Rag', height: 120, x: 16, y: 196 },
];
