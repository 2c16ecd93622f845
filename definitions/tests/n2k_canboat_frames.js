// Gateway frames through canboatjs, for the cross-check of our NMEA 2000 messages (n2k_canboat_test.cpp).
//
//   node n2k_canboat_frames.js <node_modules folder> decode <frames.bin> <output.json>
//     Feeds the byte stream to canboatjs's Actisense serial parser (which checks the framing and the checksum
//     and drops a frame it does not accept) and decodes every frame it passes on. Output: one entry per
//     accepted frame, {"pgn", "src", "dst", "prio", "fields"}, the fields flat by id (repeating-group fields as
//     "list.<n>.<id>"); or {"error": ...}.
//
//   node n2k_canboat_frames.js <node_modules folder> encode <input.json> <frames.bin>
//     Input: [{"pgn", "prio", "dst", "src", "fields": {...}}, ...]; canboatjs encodes each message and frames
//     it as its serial stream sends it to a gateway (0x94 frames). Output: the frames one after the other.
'use strict';

const fs = require('fs');
const path = require('path');
const { EventEmitter } = require('events');

const [modules, mode, input, output] = process.argv.slice(2);
const canboat = require(path.join(modules, '@canboat/canboatjs'));

// Durations and times come as "h:mm:ss.sss" texts: as seconds they compare with ours.
function plain(value) {
  if (typeof value === 'bigint') return Number(value);
  const m = typeof value === 'string' ? /^(\d+):(\d{2}):(\d{2}(\.\d+)?)$/.exec(value) : null;
  return m ? Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]) : value;
}

function flatten(fields) {
  const flat = {};
  for (const [id, value] of Object.entries(fields || {})) {
    if (id === 'list' && Array.isArray(value)) {
      value.forEach((item, n) => {
        for (const [k, v] of Object.entries(item)) flat[`list.${n}.${k}`] = plain(v);
      });
    } else {
      flat[id] = plain(value);
    }
  }
  return flat;
}

function newStream() {
  const app = new EventEmitter();
  return new canboat.serial({ app, fromFile: true, plainText: true, disableSetTransmitPGNs: true });
}

if (mode === 'decode') {
  const stream = newStream();
  stream._transform(fs.readFileSync(input), 'buffer', () => {});
  const parser = new canboat.FromPgn({ returnNulls: true, resolveEnums: false, useCamel: true });
  parser.on('warning', () => {});
  parser.on('error', () => {});
  const result = [];
  let line;
  while ((line = stream.read()) !== null) {
    try {
      const msg = parser.parseString(String(line));
      if (!msg) result.push({ error: 'not decoded: ' + line });
      else result.push({ pgn: msg.pgn, src: msg.src, dst: msg.dst, prio: msg.prio, fields: flatten(msg.fields) });
    } catch (e) {
      result.push({ error: String(e) });
    }
  }
  fs.writeFileSync(output, JSON.stringify(result));
} else if (mode === 'encode') {
  const stream = newStream();
  const frames = [];
  // The serial stream writes its frames to its port; here the port is this list.
  stream.outAvailable = true;
  stream.serial = { write: (b) => frames.push(Buffer.from(b)) };
  for (const m of JSON.parse(fs.readFileSync(input, 'utf8'))) stream.sendString(canboat.pgnToActisenseSerialFormat(m));
  fs.writeFileSync(output, Buffer.concat(frames));
} else {
  console.error('usage: node n2k_canboat_frames.js <node_modules> decode|encode <input> <output>');
  process.exit(2);
}
