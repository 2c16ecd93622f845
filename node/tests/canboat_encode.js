// Encodes NMEA 2000 messages with canboatjs, for the independent check of how the simulated devices react to
// traffic built by another implementation (simulated_devices_canboat_test.cpp).
//
//   node canboat_encode.js <node_modules folder> <input.json> <output.json>
//
// Input: an array of {"pgn", "fields"} (field names as canboatjs names them, enumerations as numbers).
// Output: an array of the data payloads as hexadecimal text, in the same order.
'use strict';

const fs = require('fs');
const path = require('path');

const canboat = require(path.join(process.argv[2], '@canboat/canboatjs'));
const input = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const out = input.map((m) => {
  const payload = canboat.toPgn({ pgn: m.pgn, fields: m.fields });
  return Buffer.from(payload).toString('hex');
});
fs.writeFileSync(process.argv[4], JSON.stringify(out));
