// The page: index.html?atlas=PREFIX loads PREFIX.json and PREFIX.png and
// draws the sample paragraph. On failure the canvas turns red and the
// error goes into the page.
import { layoutBlocks, SAMPLE_BLOCKS, SAMPLE_SIZE } from './msdf_layout.mjs';
import { drawText } from './msdf_text.mjs';

async function fetchText(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(url + ': ' + response.status);
  return response.text();
}

async function loadImage(url) {
  const image = new Image();
  image.src = url;
  await image.decode();
  return image;
}

async function main() {
  const canvas = document.getElementById('text');
  canvas.width = SAMPLE_SIZE.width;
  canvas.height = SAMPLE_SIZE.height;
  try {
    const prefix = new URLSearchParams(location.search).get('atlas') || 'atlas';
    const [json, image, vertex, fragment] = await Promise.all([
      fetchText(prefix + '.json'), loadImage(prefix + '.png'),
      fetchText('../shaders/msdf_text.vert'), fetchText('../shaders/msdf_text.frag'),
    ]);
    const atlas = JSON.parse(json);
    drawText(canvas, { vertex, fragment }, atlas, image, layoutBlocks(atlas, SAMPLE_BLOCKS));
    document.title = 'drawn';
  } catch (e) {
    document.title = 'failed';
    document.getElementById('error').textContent = String(e);
    const ctx = canvas.getContext('2d');
    if (ctx) { ctx.fillStyle = '#f00'; ctx.fillRect(0, 0, canvas.width, canvas.height); }
  }
}

main();
