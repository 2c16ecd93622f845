// Where a Signal K server files what the program sends: a captured gateway byte stream read with canboatjs and
// every message handed to Signal K's NMEA 2000 mapping (@signalk/n2k-signalk), for the independent check of the
// values the program puts on a gateway port.
//
//   node signalk_paths.js <node_modules folder> <capture file> <output.json>
//
// Output: one entry per value the mapping gives, in order: {"pgn", "src", "fields", "path", "value"}, with the
// message's fields as canboatjs read them (field ids, lookups by name).
'use strict';

const fs = require('fs');
const path = require('path');
const { EventEmitter } = require('events');

const modules = process.argv[2];
const canboat = require(path.join(modules, '@canboat/canboatjs'));
const signalk = require(path.join(modules, '@signalk/n2k-signalk'));

const app = new EventEmitter();
const reader = new canboat.serial({ app, plainText: true, disableSetTransmitPGNs: true, fromFile: true });
// The mapping reads the field ids and the lookup names, as a Signal K server hands them on.
const parser = new canboat.FromPgn({ resolveEnums: true, useCamel: true });
parser.on('warning', () => {});
parser.on('error', () => {});

const state = {};
const out = [];
reader.on('data', (line) => {
  const n2k = parser.parseString(String(line));
  if (!n2k) return;
  const delta = signalk.toDelta(n2k, state);
  if (!delta) return;
  for (const update of delta.updates || [])
    for (const value of update.values || [])
      out.push({ pgn: n2k.pgn, src: n2k.src, fields: n2k.fields, path: value.path, value: value.value });
});
const input = fs.createReadStream(process.argv[3]);
input.on('end', () => {
  // The reader hands frames on asynchronously; let it finish before writing.
  setImmediate(() => {
    fs.writeFileSync(process.argv[4], JSON.stringify(out, (k, v) => (typeof v === 'bigint' ? Number(v) : v)));
    process.exit(0);
  });
});
input.pipe(reader);
