// Reads a gateway log with canboatjs's Actisense reader and decoder and prints the number of messages and
// the seconds it took; the rate the ".ebl" loader is compared with in bench_node_dispatch.
//
//   node node_dispatch_canboat_count.js <node_modules folder> <file.ebl>
'use strict';

const fs = require('fs');
const path = require('path');
const { EventEmitter } = require('events');

const canboat = require(path.join(process.argv[2], '@canboat/canboatjs'));
const app = new EventEmitter();
const reader = new canboat.serial({ app, plainText: true, disableSetTransmitPGNs: true, fromFile: true });
const parser = new canboat.FromPgn({ returnNulls: true, resolveEnums: false, useCamel: true });
parser.on('warning', () => {});
parser.on('error', () => {});
let count = 0;
const start = process.hrtime.bigint();
reader.on('data', (line) => {
  if (parser.parseString(String(line))) ++count;
});
const input = fs.createReadStream(process.argv[3]);
input.on('end', () => {
  setImmediate(() => {
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    console.log(JSON.stringify({ count, seconds }));
    process.exit(0);
  });
});
input.pipe(reader);
