// Decodes NMEA 2000 messages given as canboat plain text lines ("time,prio,pgn,src,dst,len,xx,xx,...", the whole
// message, fast packets already joined) with canboatjs, for the checks of what the output table builds.
//
//   node canboat_decode_plain.js <node_modules folder> <input.txt> <output.json>
//
// Output: one entry per line in order: {"pgn", "src", "dst", "prio", "fields"} (lookups as numbers), or
// {"error"} for a line canboatjs did not decode.
'use strict';

const fs = require('fs');
const path = require('path');

const canboat = require(path.join(process.argv[2], '@canboat/canboatjs'));
const parser = new canboat.FromPgn({ returnNulls: true, resolveEnums: false, useCamel: true });
parser.on('warning', () => {});
parser.on('error', () => {});

const out = [];
for (const line of fs.readFileSync(process.argv[3], 'utf8').split('\n')) {
  if (!line.trim()) continue;
  const result = parser.parseString(line);
  if (!result) {
    out.push({ error: 'not decoded: ' + line });
    continue;
  }
  out.push({ pgn: result.pgn, src: result.src, dst: result.dst, prio: result.prio, fields: result.fields });
}
fs.writeFileSync(process.argv[4], JSON.stringify(out, (k, v) => (typeof v === 'bigint' ? Number(v) : v)));
