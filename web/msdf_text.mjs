// Drawing quads from a baked atlas with WebGL 2 and the MSDF text shader.

const POSITION = 0, TEXCOORD = 1;  // attribute locations
// The least screen range, in pixels: text smaller than the range still
// reaches no cover and full cover.
export const MIN_SCREEN_RANGE = 1;

function compile(gl, type, source) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS))
    throw new Error('shader: ' + gl.getShaderInfoLog(shader));
  return shader;
}

function link(gl, vertexSource, fragmentSource) {
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, vertexSource));
  gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, fragmentSource));
  gl.bindAttribLocation(program, POSITION, 'a_position');
  gl.bindAttribLocation(program, TEXCOORD, 'a_texcoord');
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS))
    throw new Error('program: ' + gl.getProgramInfoLog(program));
  return program;
}

// The atlas as stored: no colour conversion, no premultiplication, linear
// filtering, clamped at the edges.
function uploadAtlas(gl, image) {
  const texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB8, gl.RGB, gl.UNSIGNED_BYTE, image);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  return texture;
}

// Two triangles a quad: x, y, u, v per vertex.
function quadVertices(quads) {
  const v = new Float32Array(quads.length * 6 * 4);
  let i = 0;
  for (const q of quads) {
    for (const [x, y, s, t] of [[q.x0, q.y0, q.u0, q.v0], [q.x1, q.y0, q.u1, q.v0], [q.x0, q.y1, q.u0, q.v1],
                                [q.x1, q.y0, q.u1, q.v0], [q.x1, q.y1, q.u1, q.v1], [q.x0, q.y1, q.u0, q.v1]]) {
      v[i++] = x; v[i++] = y; v[i++] = s; v[i++] = t;
    }
  }
  return v;
}

// Draws quads white over black, in order, each blended over what is there
// (premultiplied: ONE, ONE_MINUS_SRC_ALPHA).
export function drawText(canvas, shaders, atlas, image, quads) {
  const gl = canvas.getContext('webgl2', { alpha: false, antialias: false, premultipliedAlpha: false,
                                           preserveDrawingBuffer: true });
  if (!gl) throw new Error('WebGL 2 is not available');
  const program = link(gl, shaders.vertex, shaders.fragment);
  uploadAtlas(gl, image);
  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, quadVertices(quads), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(POSITION);
  gl.vertexAttribPointer(POSITION, 2, gl.FLOAT, false, 16, 0);
  gl.enableVertexAttribArray(TEXCOORD);
  gl.vertexAttribPointer(TEXCOORD, 2, gl.FLOAT, false, 16, 8);
  gl.viewport(0, 0, canvas.width, canvas.height);
  gl.clearColor(0, 0, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.enable(gl.BLEND);
  gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
  gl.useProgram(program);
  gl.uniform2f(gl.getUniformLocation(program, 'u_target_size'), canvas.width, canvas.height);
  gl.uniform1i(gl.getUniformLocation(program, 'u_atlas'), 0);
  gl.uniform1f(gl.getUniformLocation(program, 'u_range_texels'), atlas.atlas.distanceRangeTexels);
  gl.uniform1f(gl.getUniformLocation(program, 'u_edge_value'), atlas.atlas.edgeValue);
  gl.uniform1f(gl.getUniformLocation(program, 'u_min_screen_range'), MIN_SCREEN_RANGE);
  gl.uniform4f(gl.getUniformLocation(program, 'u_colour'), 1, 1, 1, 1);
  gl.drawArrays(gl.TRIANGLES, 0, quads.length * 6);
  gl.finish();
}
