// Decodes NMEA 2000 payloads with canboatjs, for the cross-check of our PGN table (pgn_canboat_test.cpp).
//
//   node canboat_decode.js <node_modules folder> <input.json> <output.json>
//
// Input: [{"pgn": 127250, "data": "01FF..."}, ...]. Output, one entry per input:
//   {"id": "<canboat definition id>", "fields": [{"id": ..., "value": ...}, ...]}
// with the fields of the definition canboatjs chose in their order, each repetition of a repeating group after
// the fixed fields, values as numbers where canboatjs gives a text for one (dates as days since 1970-01-01,
// times as seconds, lookups as their raw numbers, bit lookups as the sum of
// their named bits), null where it gives none; or {"error": ...}.
'use strict';

const fs = require('fs');
const path = require('path');

const modules = process.argv[2];
const { FromPgn } = require(path.join(modules, '@canboat/canboatjs'));
const catalogue = require(path.join(modules, '@canboat/pgns/canboat.json'));

const definitions = new Map();
for (const def of catalogue.PGNs) definitions.set(def.PGN + '/' + def.Id, def);
// Lookup texts back to their values: canboatjs names the values of the fields it matches a definition by.
const lookups = new Map();
for (const e of catalogue.LookupEnumerations) lookups.set(e.Name, new Map(e.EnumValues.map((v) => [v.Name, v.Value])));
const bitLookups = new Map();
for (const e of catalogue.LookupBitEnumerations)
  bitLookups.set(e.Name, new Map(e.EnumBitValues.map((v) => [v.Name, v.Bit])));

const parser = new FromPgn({ returnNulls: true, resolveEnums: false, useCamel: true });
parser.on('warning', () => {});
parser.on('error', () => {});

function toNumber(field, value) {
  if (value === null || value === undefined) return null;
  // canboatjs hands 32-bit floats over as the integer of their bits.
  if (typeof value === 'number' && field.FieldType === 'FLOAT' && Number.isInteger(value)) {
    const b = Buffer.alloc(4);
    if (value < 0) b.writeInt32LE(value);
    else b.writeUInt32LE(value);
    return b.readFloatLE(0);
  }
  if (typeof value === 'number') return value;
  if (typeof value === 'bigint') return Number(value);
  // A field a definition is matched by reads as the text of its match.
  if (field.Match !== undefined && value === field.Description) return field.Match;
  if (typeof value === 'string' && field.LookupEnumeration && lookups.has(field.LookupEnumeration)) {
    const v = lookups.get(field.LookupEnumeration).get(value);
    if (v !== undefined) return v;
  }
  if (Array.isArray(value) && field.LookupBitEnumeration && bitLookups.has(field.LookupBitEnumeration)) {
    const bits = bitLookups.get(field.LookupBitEnumeration);
    // Bits without a name come as null and are left out.
    return value.reduce((sum, name) => sum + (bits.has(name) ? 2 ** bits.get(name) : 0), 0);
  }
  if (typeof value === 'string') {
    const m = /^(\d{4})\.(\d{2})\.(\d{2})$/.exec(value);
    if (m && field.FieldType === 'DATE') return Date.UTC(+m[1], +m[2] - 1, +m[3]) / 86400000;
    if ((field.FieldType === 'TIME' || field.FieldType === 'DURATION') && /^-?\d+:-?\d+:-?\d+(\.\d+)?$/.test(value)) {
      // "h:mm:ss": the hours are rounded down and the minutes and seconds keep the sign of a negative time
      // ("-547:-7:00" is -32767 minutes).
      const [h, m, sec] = value.split(':').map(Number);
      const carry = m < 0 || sec < 0 ? 1 : 0;
      return (h + carry) * 3600 + m * 60 + sec;
    }
    if (/^-?\d+(\.\d+)?$/.test(value) && field.FieldType !== 'STRING_FIX' && !field.FieldType.startsWith('STRING'))
      return Number(value);
    return value;
  }
  return value;
}

function flatten(result) {
  const def = definitions.get(result.pgn + '/' + result.id);
  if (!def) return { id: result.id, fields: [] };
  const repeating = (def.RepeatingFieldSet1Size || 0) + (def.RepeatingFieldSet2Size || 0);
  const fixed = def.Fields.slice(0, def.Fields.length - repeating);
  const group = def.Fields.slice(def.Fields.length - repeating,
                                 def.Fields.length - repeating + (def.RepeatingFieldSet1Size || 0));
  const fields = [];
  for (const f of fixed) fields.push({ id: f.Id, value: toNumber(f, result.fields[f.Id]) });
  for (const item of result.fields.list || []) {
    for (const f of group) fields.push({ id: f.Id, value: toNumber(f, item[f.Id]) });
  }
  return { id: result.id, fields };
}

const input = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const output = input.map((m) => {
  try {
    const data = Buffer.from(m.data, 'hex');
    const result = parser.parse({
      pgn: { pgn: m.pgn, src: 1, dst: 255, prio: 3 },
      length: data.length,
      data,
      coalesced: true,
    });
    if (!result) return { error: 'not decoded' };
    return flatten(result);
  } catch (e) {
    return { error: String(e) };
  }
});
fs.writeFileSync(process.argv[4], JSON.stringify(output));
