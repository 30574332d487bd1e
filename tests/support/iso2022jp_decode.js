// Reads ISO-2022-JP texts as the WHATWG Encoding Standard's decoder does
// (browsers and the common mail readers read mail so): one text a line on
// standard input, as hexadecimal bytes; writes each decoded text as the
// hexadecimal bytes of its UTF-8, one a line.
'use strict';
const decoder = new TextDecoder('iso-2022-jp');
const input = require('fs').readFileSync(0, 'utf8');
const out = [];
for (const line of input.split('\n')) {
  if (line.trim() === '') continue;
  out.push(Buffer.from(decoder.decode(Buffer.from(line.trim(), 'hex')), 'utf8').toString('hex'));
}
process.stdout.write(out.join('\n') + '\n');
