'use strict';
// Stand-in for the content server, for tests and the demo. It serves a content folder over Socket.IO and keeps
// every change in memory only.
//
//   node server.js [--host 127.0.0.1] [--port 36145|0] [--content <folder>] [--refuse-handshake]
//                  [--ack-delay-ms <n>] [--file-ack-delay-ms <n>] [--drop-acks <event,event,...|all>]
//                  [--disconnect-after-ms <n>|<min>-<max>] [--ping-interval-ms <n>] [--ping-timeout-ms <n>]
//                  [--admin-web-host <address>] [--public-code-host <address>]
//
// On start it prints one line "Content server listening on port <n>" to stdout; its log goes to stderr.
//
// Over plain HTTP it answers GET /reverse?lat=&lon= as a Nominatim reverse geocoder for the content's area
// (lib/geocoder.js); the guide is pointed at it with GUIDE_GEOCODER_URL=http://<host>:<port>/reverse. It answers
// GET /qrcode?<id> as the admin web host does, with a page showing the QR code of an object's link or public short
// link (lib/qrPage.js); --admin-web-host and --public-code-host name the hosts those links lead to (by default the
// address the stand-in was reached at, and that address followed by "/p").
//
// Protocol handlers live in lib/handshake.js, lib/requests.js and lib/changes.js. Each exports register(socket, ctx), called
// for every connection, with ctx = { content, options, log, ack }:
//   content  what require('./lib/content').load(folder) answered (shared by all connections, changes stay in memory)
//   options  the live fault switches { refuseHandshake, ackDelayMs, fileAckDelayMs, dropAcks, disconnectAfterMs }
//   log      (line) => one line on stderr
//   ack      (eventName, ackFn) => the function a handler calls instead of Socket.IO's ackFn, so that the
//            fault switches delay or drop every acknowledgement alike. A missing ackFn gives a function that
//            does nothing.
// An id in a message or an address names only what the content holds under it itself (lib/ownKeys.js): "constructor"
// or "__proto__" name nothing. No message ends the stand-in: a handler that throws is logged and answered "Failed", an
// HTTP request without an address 400 and one that fails 500.
//
// Control channel: one JSON object a line on stdin; after each line the log reads "Control line <n> done", or
// "Control line <n> done, ignored: <why>" for a line with a bad part, of which nothing then takes effect.
//   {"push": "<event>", "items": [...]}    emit the event with the items to every connected client
//   {"disconnectAll": true}                drop every client's connection as a network fault would
//   {"set": {"ackDelayMs": n, "fileAckDelayMs": n, "dropAcks": ["event"] | "all", "refuseHandshake": bool,
//            "disconnectAfterMs": n | [min, max]}}
// ackDelayMs holds back every acknowledgement; fileAckDelayMs holds back those of the file requests (media files,
// texts, trained pictures) further. disconnectAfterMs drops each connection that long after it was made, a time
// drawn anew for each connection from [min, max] when a range is given: a weak link.
//   {"forceAnswer": {"<event>": [items...] | null}}   forge the acknowledgement of any event, the handshake
//                                                      included (lib/forcedAnswers.js)

const http = require('http');
const path = require('path');
const readline = require('readline');
const { Server } = require('socket.io');

function log(line) {
  process.stderr.write(`${line}\n`);
}

function usage(message) {
  log(message);
  log('Usage: node server.js [--host <address>] [--port <n>] [--content <folder>] [--refuse-handshake] ' +
      '[--ack-delay-ms <n>] [--file-ack-delay-ms <n>] [--drop-acks <events|all>] ' +
      '[--disconnect-after-ms <n>|<min>-<max>] ' +
      '[--ping-interval-ms <n>] [--ping-timeout-ms <n>] [--admin-web-host <address>] [--public-code-host <address>]');
  process.exit(2);
}

function parseCount(name, text) {
  const value = Number(text);
  if (text === undefined || !Number.isInteger(value) || value < 0) usage(`${name} needs a whole number of 0 or more`);
  return value;
}

// Node fires a timer set for longer than this after 1 ms instead: a span beyond it would drop each connection as it
// opens, a delay beyond it would answer at once. Digits too many for a double read as Infinity or lose their last places, both beyond it as well.
const longestTimerMs = 2147483647;

// A whole number of milliseconds that a timer can hold, written out in digits or given as a number; undefined when it
// is not one. Digits are required so that "-5" is refused rather than read as the range 0-5, and "1e3" as 1000.
function wholeMilliseconds(value) {
  const isWhole = typeof value === 'number' ? Number.isInteger(value) && value >= 0
                                            : typeof value === 'string' && /^\d+$/.test(value);
  return isWhole && Number(value) <= longestTimerMs ? Number(value) : undefined;
}

// A whole number of milliseconds, or a range [min, max] of them; empty is off.
function parseSpan(name, value) {
  if (value === '' || value === null) return [0, 0];
  const bounds = Array.isArray(value) ? value : String(value).split('-');
  const numbers = bounds.map(wholeMilliseconds);
  if (bounds.length < 1 || bounds.length > 2 || numbers.includes(undefined) || numbers[0] > numbers[numbers.length - 1]) {
    throw new Error(`${name} needs <n> or <min>-<max> in whole milliseconds up to ${longestTimerMs}, ` +
                    `not ${JSON.stringify(value)}`);
  }
  return [numbers[0], numbers[numbers.length - 1]];
}

function parseDelay(name, value) {
  const delay = wholeMilliseconds(value);
  if (delay === undefined) {
    throw new Error(`${name} needs a whole number of milliseconds up to ${longestTimerMs}, not ${JSON.stringify(value)}`);
  }
  return delay;
}

// A command line option's value read by one of the parsers above; a bad one ends the stand-in with its usage.
function parseOption(parse, name, value) {
  try {
    return parse(name, value);
  } catch (error) {
    usage(error.message);
  }
}

function parseDropAcks(value) {
  const names = Array.isArray(value) ? value : String(value).split(',');
  return names.map((name) => String(name).trim()).filter((name) => name.length > 0);
}

function parseArguments(argv) {
  const settings = {
    host: '127.0.0.1',
    port: 36145,
    content: path.resolve(__dirname, '..', '..', 'demo'),
    pingIntervalMs: 25000,
    pingTimeoutMs: 20000,
    links: {},
    options: { refuseHandshake: false, ackDelayMs: 0, fileAckDelayMs: 0, dropAcks: [], disconnectAfterMs: [0, 0] },
  };
  for (let i = 0; i < argv.length; ++i) {
    const name = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) usage(`${name} needs a value`);
      return argv[++i];
    };
    switch (name) {
      case '--host': settings.host = value(); break;
      case '--port': settings.port = parseCount(name, value()); break;
      case '--content': settings.content = path.resolve(value()); break;
      case '--refuse-handshake': settings.options.refuseHandshake = true; break;
      case '--ack-delay-ms': settings.options.ackDelayMs = parseOption(parseDelay, name, value()); break;
      case '--file-ack-delay-ms': settings.options.fileAckDelayMs = parseOption(parseDelay, name, value()); break;
      case '--drop-acks': settings.options.dropAcks = parseDropAcks(value()); break;
      case '--disconnect-after-ms': settings.options.disconnectAfterMs = parseOption(parseSpan, name, value()); break;
      case '--ping-interval-ms': settings.pingIntervalMs = parseCount(name, value()); break;
      case '--ping-timeout-ms': settings.pingTimeoutMs = parseCount(name, value()); break;
      case '--admin-web-host': settings.links.adminWebHost = value(); break;
      case '--public-code-host': settings.links.publicCodeHost = value(); break;
      default: usage(`Unknown option ${name}`);
    }
  }
  return settings;
}

// The handler modules are written alongside this file; a missing or broken one is logged and its events are
// simply not served.
function loadModule(name) {
  try {
    require.resolve(name);
  } catch (error) {
    log(`Module ${name} is missing; its events are not served`);
    return null;
  }
  try {
    return require(name);
  } catch (error) {
    log(`Module ${name} cannot be loaded; its events are not served: ${error.stack}`);
    return null;
  }
}

function loadContent(folder) {
  const content = loadModule('./lib/content');
  const table = () => Object.create(null);
  const empty = { version: '1.0', tags: {}, objects: table(), groups: table(), users: table(),
                  sightImages: table(), mediaPictures: table(), recordings: table(), texts: table() };
  if (!content) return empty;
  try {
    return content.load(folder);
  } catch (error) {
    log(`Content of ${folder} not loaded, serving no content: ${error.message}`);
    return empty;
  }
}

const settings = parseArguments(process.argv.slice(2));
const options = settings.options;
const content = loadContent(settings.content);
const handlerModules = ['./lib/handshake', './lib/requests', './lib/changes'].map(loadModule).filter((module) => module);

function dropsAck(eventName) {
  return options.dropAcks.includes('all') || options.dropAcks.includes(eventName);
}

const fileEvents = ['getMediaData', 'getTextData', 'getSightImage'];

// Two delays that each fit a timer can add up past it, which Node would fire after 1 ms: the longest stands for them.
function ackDelayMs(eventName) {
  return Math.min(longestTimerMs, options.ackDelayMs + (fileEvents.includes(eventName) ? options.fileAckDelayMs : 0));
}

function ack(eventName, ackFn) {
  if (typeof ackFn !== 'function') return () => {};
  return (...items) => {
    const delay = ackDelayMs(eventName);
    if (dropsAck(eventName)) {
      log(`Acknowledgement of ${eventName} dropped`);
    } else if (delay > 0) {
      setTimeout(() => ackFn(...items), delay);
    } else {
      ackFn(...items);
    }
  };
}

const ctx = { content, options, log, ack };

function registerEcho(socket) {
  socket.on('echo', (...items) => {
    const ackFn = typeof items[items.length - 1] === 'function' ? items.pop() : null;
    ack('echo', ackFn)(...items);
  });
}

// A handler that throws is logged and its request answered "Failed": one odd message must not end the stand-in that
// every other client talks to.
function guardHandlers(socket) {
  const on = socket.on.bind(socket);
  socket.on = (event, handler) => on(event, (...items) => {
    try {
      handler(...items);
    } catch (error) {
      log(`Request ${event} from ${socket.id} failed: ${error.stack}`);
      const ackFn = items[items.length - 1];
      if (typeof ackFn === 'function') ackFn({ response: 'Failed', message: 'The request could not be served' });
    }
  });
}

function onConnection(socket) {
  log(`Client ${socket.id} connected`);
  guardHandlers(socket);
  // Payloads may carry user ids and password hashes, so only names and sizes are logged.
  socket.onAny((event, ...items) => {
    const asksAck = typeof items[items.length - 1] === 'function';
    log(`Request ${event} from ${socket.id}: ${items.length - (asksAck ? 1 : 0)} item(s)`);
  });
  registerEcho(socket);
  for (const module of handlerModules) {
    try {
      module.register(socket, ctx);
    } catch (error) {
      log(`Handler registration failed: ${error.stack}`);
    }
  }
  let dropTimer = null;
  const [earliestDrop, latestDrop] = options.disconnectAfterMs;
  if (latestDrop > 0) {
    const dropAfterMs = earliestDrop + Math.floor(Math.random() * (latestDrop - earliestDrop + 1));
    dropTimer = setTimeout(() => socket.conn.close(), dropAfterMs);
  }
  socket.on('disconnect', (reason) => {
    clearTimeout(dropTimer);
    log(`Client ${socket.id} disconnected: ${reason}`);
  });
}

// The switches a "set" names, with the values they take; throws on the first bad one.
function readSet(values) {
  if (typeof values !== 'object' || values === null || Array.isArray(values)) throw new Error('"set" needs an object');
  const switches = {};
  for (const [key, value] of Object.entries(values)) {
    switch (key) {
      case 'refuseHandshake': switches.refuseHandshake = value === true; break;
      case 'ackDelayMs': switches.ackDelayMs = parseDelay('ackDelayMs', value); break;
      case 'fileAckDelayMs': switches.fileAckDelayMs = parseDelay('fileAckDelayMs', value); break;
      case 'dropAcks': switches.dropAcks = parseDropAcks(value); break;
      case 'disconnectAfterMs': switches.disconnectAfterMs = parseSpan('disconnectAfterMs', value); break;
      default: throw new Error(`unknown switch "${key}"`);
    }
  }
  return switches;
}

// The items a "push" sends; throws when the line does not make one.
function readPushItems(control) {
  if (typeof control.push !== 'string') throw new Error('"push" needs an event name');
  const items = control.items ?? [];
  if (!Array.isArray(items)) throw new Error('"items" needs an array');
  return items;
}

// The whole line is read before any of it takes effect: a line logged as ignored has changed nothing.
function applyControl(io, control) {
  if (typeof control !== 'object' || control === null || Array.isArray(control)) throw new Error('not a JSON object');
  const switches = 'set' in control ? readSet(control.set) : {};
  const pushItems = 'push' in control ? readPushItems(control) : null;
  Object.assign(options, switches);
  if (pushItems) io.emit(control.push, ...pushItems);
  if (control.disconnectAll === true) {
    for (const socket of io.sockets.sockets.values()) socket.conn.close();
  }
}

function listenToControl(io) {
  let count = 0;
  readline.createInterface({ input: process.stdin }).on('line', (line) => {
    count += 1;
    try {
      applyControl(io, JSON.parse(line));
      log(`Control line ${count} done`);
    } catch (error) {
      log(`Control line ${count} done, ignored: ${error.message}`);
    }
  });
}

const geocoder = loadModule('./lib/geocoder');

function answerReverseGeocoding(query, response) {
  const { status, body } = geocoder.reverse(content, query);
  log(`Reverse geocoding: ${status === 200 ? (body.name ?? body.error) : body.error.message}`);
  response.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' }).end(JSON.stringify(body));
}

const qrPage = loadModule('./lib/qrPage');

function answerQrCodePage(search, requestHost, response) {
  const { status, link, html } = qrPage.answer(content, search, requestHost, settings.links);
  log(`QR code page: ${status === 200 ? link : 'no such object'}`);
  response.writeHead(status, { 'Content-Type': 'text/html; charset=utf-8' }).end(html);
}

// The request's address; undefined for one that names none, such as "//host:99999".
function requestUrl(request) {
  try {
    return new URL(request.url, 'http://stand-in');
  } catch (error) {
    return undefined;
  }
}

function answerHttp(request, response) {
  const url = requestUrl(request);
  if (!url) {
    log(`HTTP ${request.method} ${request.url} refused: no address`);
    response.writeHead(400).end();
    return;
  }
  if (geocoder && request.method === 'GET' && url.pathname === '/reverse') {
    answerReverseGeocoding(url.searchParams, response);
    return;
  }
  if (qrPage && request.method === 'GET' && url.pathname === '/qrcode') {
    answerQrCodePage(url.search, request.headers.host ?? `${settings.host}:${httpServer.address().port}`, response);
    return;
  }
  log(`HTTP ${request.method} ${request.url} refused`);
  response.writeHead(404).end();
}

const httpServer = http.createServer((request, response) => {
  try {
    answerHttp(request, response);
  } catch (error) {
    log(`HTTP ${request.method} ${request.url} failed: ${error.stack}`);
    if (!response.headersSent) response.writeHead(500);
    response.end();
  }
});
// Files travel Base64-encoded inside change messages, so one new object with its pictures and recordings
// makes a message of many megabytes; Socket.IO's default of 1 MB would refuse every realistic upload.
const maxMessageBytes = 256 * 1024 * 1024;
const io = new Server(httpServer, {
  serveClient: false,
  maxHttpBufferSize: maxMessageBytes,
  pingInterval: settings.pingIntervalMs,
  pingTimeout: settings.pingTimeoutMs,
});
io.on('connection', onConnection);
listenToControl(io);
httpServer.on('error', (error) => {
  log(`Cannot listen on ${settings.host}:${settings.port}: ${error.message}`);
  process.exit(1);
});
httpServer.listen(settings.port, settings.host, () => {
  process.stdout.write(`Content server listening on port ${httpServer.address().port}\n`);
});
