// Whether two PNG files hold the same picture: 8-bit RGB, decoded with
// Node's zlib, rows unfiltered. Exit status 0 when the pixels are the same,
// 1 when they differ, 2 when a file is not such a PNG.
//   node tests/cli/png-same-pixels.js A.png B.png
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function pixels(path) {
  const data = fs.readFileSync(path);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!data.subarray(0, 8).equals(signature)) throw new Error(`${path}: not a PNG`);
  let width = 0, height = 0;
  const compressed = [];
  for (let at = 8; at < data.length;) {
    const size = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + size);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error(`${path}: not 8-bit RGB`);
    }
    if (type === 'IDAT') compressed.push(body);
    at += 12 + size;
  }
  const raw = zlib.inflateSync(Buffer.concat(compressed));
  const stride = width * 3;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= 3 ? out[y * stride + i - 3] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= 3 && y > 0 ? out[(y - 1) * stride + i - 3] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + i] = (x + predicted) & 0xff;
    }
  }
  return { width, height, out };
}

try {
  const [first, second] = process.argv.slice(2).map(pixels);
  const same = first.width === second.width && first.height === second.height &&
               first.out.equals(second.out);
  process.exit(same ? 0 : 1);
} catch (error) {
  console.error(error.message);
  process.exit(2);
}
