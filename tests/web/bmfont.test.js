// The BMFont file of a bake, read by a parser written elsewhere, says what
// the JSON says.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const parseBMFontAscii = require('parse-bmfont-ascii');
const { bake, DEJAVU_SANS } = require('./bake.js');
const { readPng } = require('./png.js');

const FREESANS = '/usr/share/fonts/opentype/freefont/FreeSans.otf';

const cases = [
  { font: DEJAVU_SANS, args: [] },
  { font: FREESANS, args: ['--size', '48', '--range', '6', '--chars', '32-126,0x20AC'] },
];

for (const c of cases) {
  test(`the parsed .fnt matches the JSON: ${c.font} ${c.args.join(' ')}`, () => {
    const { dir, prefix, json } = bake(c.font, 'set', c.args);
    try {
      const text = fs.readFileSync(prefix + '.fnt', 'utf8');
      const fnt = parseBMFontAscii(text);
      const png = readPng(fs.readFileSync(prefix + '.png'));
      const ppem = json.atlas.pixelsPerEm;

      assert.strictEqual(fnt.chars.length, json.glyphs.length);
      assert.ok(json.glyphs.length > 90);
      assert.strictEqual(fnt.common.scaleW, json.atlas.width);
      assert.strictEqual(fnt.common.scaleH, json.atlas.height);
      assert.deepStrictEqual([png.width, png.height, png.channels], [json.atlas.width, json.atlas.height, 3]);
      assert.strictEqual(fnt.common.pages, 1);
      assert.deepStrictEqual(fnt.pages, [json.atlas.image]);
      assert.strictEqual(fnt.common.lineHeight, Math.floor(json.font.lineHeight * ppem + 0.5));
      assert.strictEqual(fnt.common.base, Math.floor(json.font.ascent * ppem + 0.5));
      assert.strictEqual(fnt.kernings.length, json.kerning.length);
      assert.ok(json.kerning.length > 0, 'both fonts kern');
      json.kerning.forEach((k, i) => {
        const f = fnt.kernings[i];
        assert.deepStrictEqual([f.first, f.second, f.amount], [k.first, k.second, Math.floor(k.advance * ppem + 0.5)]);
      });
      // The parser reads every unquoted value as a number, so the field type
      // (unquoted, as distance-field loaders expect it) is checked in the text.
      assert.match(text, /^distanceField fieldType=msdf distanceRange=\d+$/m);
      assert.strictEqual(fnt.distanceField.distanceRange, json.atlas.distanceRangePixels);
      assert.strictEqual(fnt.info.face, json.font.family);

      json.glyphs.forEach((g, i) => {
        const ch = fnt.chars[i];
        assert.strictEqual(ch.id, g.codepoint);
        assert.strictEqual(ch.xadvance, Math.floor(g.advance * ppem + 0.5), `advance of ${g.codepoint}`);
        const a = g.atlasBounds || { left: 0, top: 0, right: 0, bottom: 0 };
        assert.deepStrictEqual([ch.x, ch.y, ch.width, ch.height], [a.left, a.top, a.right - a.left, a.bottom - a.top],
                               `box of ${g.codepoint}`);
        if (!g.atlasBounds) return;
        assert.ok(a.right <= json.atlas.width && a.bottom <= json.atlas.height);
        // The plane box is the texel box at the baked size, to the rounding of the .fnt's whole pixels.
        const p = g.planeBounds;
        assert.ok(Math.abs((p.right - p.left) * ppem - ch.width) < 1e-3, `plane width of ${g.codepoint}`);
        assert.ok(Math.abs((p.top - p.bottom) * ppem - ch.height) < 1e-3, `plane height of ${g.codepoint}`);
        assert.ok(Math.abs(p.left * ppem - ch.xoffset) <= 0.5 + 1e-6, `xoffset of ${g.codepoint}`);
        assert.ok(Math.abs((json.font.ascent - p.top) * ppem - ch.yoffset) <= 1.0 + 1e-6, `yoffset of ${g.codepoint}`);
      });
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
