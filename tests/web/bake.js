// Bakes an atlas with the command under test, for the tests of this folder.
// The command comes from BAKE_EXE (set by CTest); the set goes to a fresh
// folder under the system's temporary folder.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const DEJAVU_SANS = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

// Runs the bake with args after FONT -o PREFIX; the prefix, and the parsed JSON.
function bake(font, name, args = []) {
  const exe = process.env.BAKE_EXE;
  if (!exe) throw new Error('BAKE_EXE is not set');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bake-web-'));
  const prefix = path.join(dir, name);
  execFileSync(exe, [font, '-o', prefix, ...args], { stdio: ['ignore', 'ignore', 'pipe'] });
  return { dir, prefix, json: JSON.parse(fs.readFileSync(prefix + '.json', 'utf8')) };
}

module.exports = { bake, DEJAVU_SANS };
