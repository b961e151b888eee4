// The page's drawing done on the CPU: the same quads, the same formulas as
// shaders/msdf_text.frag (bilinear channels at the pixel centre, their median
// against the edge value, the screen range held at 1 or more), blended in
// the same order, white over black. Gives one coverage value per pixel,
// 0 to 1.
'use strict';

function median(a, b, c) {
  return Math.max(Math.min(a, b), Math.min(Math.max(a, b), c));
}

// Linear filtering as the texture unit does it: texel centres at (i + 0.5),
// coordinates clamped to the edge.
function sampleBilinear(png, u, v, out) {
  const x = u * png.width - 0.5, y = v * png.height - 0.5;
  const x0 = Math.floor(x), y0 = Math.floor(y);
  const fx = x - x0, fy = y - y0;
  const clampX = (i) => Math.min(Math.max(i, 0), png.width - 1);
  const clampY = (j) => Math.min(Math.max(j, 0), png.height - 1);
  for (let c = 0; c < 3; c++) {
    const at = (i, j) => png.data[(clampY(j) * png.width + clampX(i)) * png.channels + c] / 255;
    const top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    out[c] = top * (1 - fy) + bottom * fy;
  }
  return out;
}

function drawOnCpu(atlas, png, quads, width, height, minScreenRange) {
  const coverage = new Float64Array(width * height);
  const texel = [0, 0, 0];
  for (const q of quads) {
    // Screen pixels per texel across the quad; the quad is axis-aligned, so
    // the shader's derivatives are this constant.
    const perTexelX = (q.x1 - q.x0) / ((q.u1 - q.u0) * png.width);
    const perTexelY = (q.y1 - q.y0) / ((q.v1 - q.v0) * png.height);
    const screenRange = Math.max(0.5 * atlas.atlas.distanceRangeTexels * (perTexelX + perTexelY), minScreenRange);
    const xFirst = Math.max(0, Math.ceil(q.x0 - 0.5)), xEnd = Math.min(width, Math.ceil(q.x1 - 0.5));
    const yFirst = Math.max(0, Math.ceil(q.y0 - 0.5)), yEnd = Math.min(height, Math.ceil(q.y1 - 0.5));
    for (let y = yFirst; y < yEnd; y++) {
      const v = q.v0 + (y + 0.5 - q.y0) / (q.y1 - q.y0) * (q.v1 - q.v0);
      for (let x = xFirst; x < xEnd; x++) {
        const u = q.u0 + (x + 0.5 - q.x0) / (q.x1 - q.x0) * (q.u1 - q.u0);
        sampleBilinear(png, u, v, texel);
        const d = median(texel[0], texel[1], texel[2]) - atlas.atlas.edgeValue;
        const alpha = Math.min(Math.max(screenRange * d + 0.5, 0), 1);
        const i = y * width + x;
        coverage[i] = alpha + coverage[i] * (1 - alpha);
      }
    }
  }
  return coverage;
}

module.exports = { drawOnCpu };
