// Decodes a captured gateway byte stream with canboatjs's Actisense reader, for the independent check of what
// the program puts on a gateway port (canboat_check_test.cpp).
//
//   node canboat_actisense_decode.js <node_modules folder> <capture file> <output.json>
//
// Output: one entry per frame canboatjs decoded, in order: {"pgn", "src", "dst", "prio", "fields"} with the
// field values as canboatjs gives them (lookups as numbers).
'use strict';

const fs = require('fs');
const path = require('path');
const { EventEmitter } = require('events');

const modules = process.argv[2];
const canboat = require(path.join(modules, '@canboat/canboatjs'));

const app = new EventEmitter();
const reader = new canboat.serial({ app, plainText: true, disableSetTransmitPGNs: true, fromFile: true });
const parser = new canboat.FromPgn({ returnNulls: true, resolveEnums: false, useCamel: true });
parser.on('warning', () => {});
parser.on('error', () => {});

const out = [];
reader.on('data', (line) => {
  const result = parser.parseString(String(line));
  if (!result) {
    out.push({ error: 'not decoded: ' + line });
    return;
  }
  out.push({ pgn: result.pgn, src: result.src, dst: result.dst, prio: result.prio, fields: result.fields });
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
