// Reads the PNG screenshots Chromium writes (8-bit RGB or RGBA, not interlaced) into pixels,
// so the test can look at what a player sees without an image library.
import {inflateSync} from 'node:zlib';

export function decodePng(buffer) {
  const signature = '89504e470d0a1a0a';
  if (buffer.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG');
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < buffer.length;) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6)) {
        throw new Error(`PNG kind not read here (depth ${depth}, colour ${colour})`);
      }
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = src[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      out[o] = line[x * channels];
      out[o + 1] = line[x * channels + 1];
      out[o + 2] = line[x * channels + 2];
      out[o + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    line.copy(prev);
  }
  return {width, height, pixels: out};
}

// Figures over a rectangle given in fractions of the picture (x0, y0, x1, y1 in 0..1):
// the share of pixels close to a colour, the number of distinct colours (in steps of 8)
// and the mean colour.
export function region(img, [x0, y0, x1, y1] = [0, 0, 1, 1]) {
  const xa = Math.floor(x0 * img.width), xb = Math.ceil(x1 * img.width);
  const ya = Math.floor(y0 * img.height), yb = Math.ceil(y1 * img.height);
  const colours = new Set();
  let n = 0;
  const sum = [0, 0, 0];
  const each = (f) => {
    for (let y = ya; y < yb; y++) {
      for (let x = xa; x < xb; x++) {
        const o = (y * img.width + x) * 4;
        f(img.pixels[o], img.pixels[o + 1], img.pixels[o + 2]);
      }
    }
  };
  each((r, g, b) => {
    n++;
    sum[0] += r; sum[1] += g; sum[2] += b;
    colours.add(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  });
  return {
    count: n,
    colours: colours.size,
    mean: sum.map((s) => Math.round(s / Math.max(1, n))),
    share(rgb, tolerance = 24) {
      let hit = 0;
      each((r, g, b) => {
        if (Math.abs(r - rgb[0]) <= tolerance && Math.abs(g - rgb[1]) <= tolerance &&
            Math.abs(b - rgb[2]) <= tolerance) hit++;
      });
      return hit / Math.max(1, n);
    },
  };
}

// The share of pixels that differ by more than `tolerance` in any channel between two
// pictures of one size, over a rectangle in fractions.
export function difference(a, b, rect = [0, 0, 1, 1], tolerance = 40) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  const [x0, y0, x1, y1] = rect;
  let n = 0, diff = 0;
  for (let y = Math.floor(y0 * a.height); y < Math.ceil(y1 * a.height); y++) {
    for (let x = Math.floor(x0 * a.width); x < Math.ceil(x1 * a.width); x++) {
      const o = (y * a.width + x) * 4;
      n++;
      if (Math.abs(a.pixels[o] - b.pixels[o]) > tolerance ||
          Math.abs(a.pixels[o + 1] - b.pixels[o + 1]) > tolerance ||
          Math.abs(a.pixels[o + 2] - b.pixels[o + 2]) > tolerance) diff++;
    }
  }
  return diff / Math.max(1, n);
}
