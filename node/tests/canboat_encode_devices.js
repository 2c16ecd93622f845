// Encodes the payloads of remote devices with canboatjs, for the bus device list scenario
// (bus_devices_scenario_test.cpp): the test decides what the devices say, canboatjs says how it looks in bytes.
//
//   node canboat_encode_devices.js <node_modules folder> <devices.json> <output.json>
//
// Input: [{src, uniqueNumber, manufacturerCode, productCode, modelId, softwareVersionCode, modelVersion,
//          modelSerialCode, loadEquivalency, transmit: [pgn...], receive: [pgn...], description1, description2,
//          information}]
// Output: one entry per device: {claim, product, list, receiveList, config}, each the data bytes in hexadecimal
// (list: the transmit PGN list, function code 0; receiveList: the receive PGN list, function code 1).
'use strict';

const fs = require('fs');
const path = require('path');

const canboat = require(path.join(process.argv[2], '@canboat/canboatjs'));
const devices = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));

const encode = (pgn, src, fields) => canboat.toPgn({ pgn, src, dst: 255, prio: 6, fields }).toString('hex');

const out = devices.map((d) => ({
  claim: encode(60928, d.src, {
    uniqueNumber: d.uniqueNumber,
    manufacturerCode: d.manufacturerCode,
    deviceInstanceLower: 0,
    deviceInstanceUpper: 0,
    deviceFunction: 130,
    deviceClass: 25,
    systemInstance: 0,
    industryGroup: 4,
    arbitraryAddressCapable: 1,
  }),
  product: encode(126996, d.src, {
    nmea2000Version: 2.1,
    productCode: d.productCode,
    modelId: d.modelId,
    softwareVersionCode: d.softwareVersionCode,
    modelVersion: d.modelVersion,
    modelSerialCode: d.modelSerialCode,
    certificationLevel: 1,
    loadEquivalency: d.loadEquivalency,
  }),
  list: encode(126464, d.src, { functionCode: 0, list: d.transmit.map((pgn) => ({ pgn })) }),
  receiveList: encode(126464, d.src, { functionCode: 1, list: d.receive.map((pgn) => ({ pgn })) }),
  config: encode(126998, d.src, {
    installationDescription1: d.description1,
    installationDescription2: d.description2,
    manufacturerInformation: d.information,
  }),
}));
fs.writeFileSync(process.argv[4], JSON.stringify(out));
