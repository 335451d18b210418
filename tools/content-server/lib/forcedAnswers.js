'use strict';
// Forged acknowledgements for tests: any event, the handshake "appStarted" as well as the data requests, can be
// answered with exactly the items a test gives, whatever the real handler would say.
//
// Test control, one JSON object a line on stdin besides those of server.js:
//   {"forceAnswer": {"<event>": [items...] | null}}   answer the event with exactly these items from now on
//                                                      (null restores the real answer)

const readline = require('readline');

const forcedAnswers = {};

function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function applyTestControl(line, log) {
  let control;
  try {
    control = JSON.parse(line);
  } catch (error) {
    return;
  }
  if (!isRecord(control) || !isRecord(control.forceAnswer)) return;
  for (const [event, items] of Object.entries(control.forceAnswer)) {
    if (Array.isArray(items)) forcedAnswers[event] = items;
    else delete forcedAnswers[event];
    log(`Forced answer of ${event}: ${Array.isArray(items) ? 'set' : 'cleared'}`);
  }
}

// The forged items of the event, or undefined while it gets its real answer.
function forcedAnswer(event) {
  return forcedAnswers[event];
}

// Read at load time, before server.js starts reading its own control lines, so that a line is applied here by
// the time server.js reports it done.
if (process.stdin.readable) {
  readline.createInterface({ input: process.stdin })
    .on('line', (line) => applyTestControl(line, (text) => process.stderr.write(`${text}\n`)));
}

module.exports = { forcedAnswer };
