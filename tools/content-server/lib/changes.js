'use strict';
// Change messages, usage feedback and favourites. A change message ("addNew", "setTags", "remove",
// "setMediaData", "setTextData") is one record {"id", "path", "params", "comment", "data"} of strings; the
// path names the item (or its parent) below the world: "object:<id>", "media", "activator:<id>", "<mediaId>".
// An accepted change is applied to ctx.content at once and raises the object's revision, so that the app's
// next object list fetches it again.
//
// Every change logs "Payload of <command>: <JSON>" (data longer than 1000 characters shown by its length) and
// one line "Change <command> path=<path> params=<params>: <answer>", in the order received.
// "setExperience" and "setFavourites" log "Payload of <event>: <JSON>" and their answer.
//
// A change answered "Pending" is held for approval, as a real server holds the changes of authors it does not trust
// yet: nothing of it is applied until it is approved. It is held for the user of the connection that sent it (the
// user of its handshake or its sign-in), and "getPendingMessageIds" lists a user's held ids only to that user (one
// sent on a connection that named no user, to anyone who asks). An approved change is applied then, raising its object's revision; a refused one is dropped. Either way its id is no
// longer listed. A held change that can no longer be applied when it is approved (its item is gone) is dropped.
//
// Test controls (read once a client has connected), one JSON object a line on stdin besides those of server.js:
//   {"changeAnswers": {"<event>" | "all": "Ok" | "Pending" | "Failed" | "disconnect" | null}}
//       how the stand-in answers these events from now on (null: normally). "Pending" holds the change for
//       approval; "Failed" applies nothing; "disconnect" applies the change and drops the connection instead of
//       answering, as a network fault in the middle of a commit would.
//       "setExperience" and "setFavourites" know only "Failed" (nothing taken) and "Ok".
//   {"approvePending": true | "<id>"}   the approver accepts every held change (in the order held), or the one
//   {"refusePending": true | "<id>"}    the approver refuses every held change, or the one
//       each logs "Held change <id> approved" (or "... approved, not applicable: <why>") or "Held change <id> refused"
//   {"showContent": "<objectId>"} logs "Content of <objectId>: <revision> <object JSON>" (or "missing") and
//                                 "Content files: <JSON>" with the ids of the stored files per table

const readline = require('readline');
const { idTable, ownValue, setOwn } = require('./ownKeys');

const changeCommands = ['addNew', 'setTags', 'remove', 'setMediaData', 'setTextData'];
const answers = {};
// The changes held for approval, in the order held: {id, userId, command, message}.
let heldChanges = [];

function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function hasStrings(payload, keys) {
  return isRecord(payload) && keys.every((key) => typeof payload[key] === 'string');
}

// ---- content items

class ChangeError extends Error {}

function objectEntry(ctx, component) {
  const id = component.startsWith('object:') ? component.slice('object:'.length) : undefined;
  const entry = id !== undefined ? ctx.content.objects[id] : undefined;
  if (!entry) throw new ChangeError(`The item ${component} does not exist`);
  return { id, entry, object: JSON.parse(entry.data) };
}

// The item a path names, with the object that holds it (saved back after the change).
function resolve(ctx, path) {
  const components = path === '' ? [] : path.split('/');
  if (components.length === 0) return { kind: 'world' };
  const holder = objectEntry(ctx, components[0]);
  const rest = components.slice(1);
  if (rest.length === 0) return { kind: 'object', holder, item: holder.object };
  if (rest[0] === 'media') {
    if (rest.length === 1) return { kind: 'media', holder, item: holder.object };
    const entry = isRecord(holder.object.mediaEntries) ? ownValue(holder.object.mediaEntries, rest[1]) : undefined;
    if (rest.length === 2 && isRecord(entry)) return { kind: 'entry', holder, item: entry };
  } else if (rest[0].startsWith('activator:') && rest.length === 1) {
    const activatorId = rest[0].slice('activator:'.length);
    const activator = isRecord(holder.object.activators) ? ownValue(holder.object.activators, activatorId) : undefined;
    if (isRecord(activator)) return { kind: 'activator', holder, item: activator };
  }
  throw new ChangeError(`The item ${path} does not exist`);
}

function save(target) {
  if (!target.holder) return;
  target.holder.entry.data = JSON.stringify(target.holder.object);
  target.holder.entry.revision += 1;
}

function isRecordingEntry(entry) {
  const type = isRecord(entry.tags) ? entry.tags.MediaType : undefined;
  return type === undefined || type === null || type === 'speak' || type === 'textDoc';
}

function storeFile(ctx, table, id, bytes) {
  if (typeof id === 'string' && id !== '') ctx.content[table][id] = bytes;
}

// Files travel inside a new item's JSON; the stand-in keeps them in its file tables, as it serves them.
function takeEntryFiles(ctx, entry) {
  const table = isRecordingEntry(entry) ? 'recordings' : 'mediaPictures';
  if (typeof entry.fileData === 'string') storeFile(ctx, table, entry.fileId, Buffer.from(entry.fileData, 'base64'));
  if (typeof entry.textData === 'string') storeFile(ctx, 'texts', entry.textFileId, entry.textData);
  delete entry.fileData;
  delete entry.textData;
}

function takeActivatorFiles(ctx, activator) {
  if (typeof activator.recogImage === 'string') {
    storeFile(ctx, 'sightImages', activator.activatorId, Buffer.from(activator.recogImage, 'base64'));
  }
  delete activator.recogImage;
}

function takeObjectFiles(ctx, object) {
  for (const activator of Object.values(isRecord(object.activators) ? object.activators : {})) {
    if (isRecord(activator)) takeActivatorFiles(ctx, activator);
  }
  for (const entry of Object.values(isRecord(object.mediaEntries) ? object.mediaEntries : {})) {
    if (isRecord(entry)) takeEntryFiles(ctx, entry);
  }
}

function parseItem(data) {
  let item;
  try {
    item = JSON.parse(data);
  } catch (error) {
    throw new ChangeError('The data could not be read');
  }
  if (!isRecord(item)) throw new ChangeError('The data could not be read');
  return item;
}

function addNew(ctx, target, params, data) {
  const item = parseItem(data);
  if (target.kind === 'world' && params.startsWith('object:')) {
    const id = params.slice('object:'.length);
    takeObjectFiles(ctx, item);
    const previous = ctx.content.objects[id];
    ctx.content.objects[id] = { revision: previous ? previous.revision + 1 : 1, data: JSON.stringify(item) };
  } else if (target.kind === 'object' && params.startsWith('activator:')) {
    takeActivatorFiles(ctx, item);
    if (!isRecord(target.item.activators)) target.item.activators = {};
    setOwn(target.item.activators, params.slice('activator:'.length), item);
  } else if (target.kind === 'media' && params !== '') {
    takeEntryFiles(ctx, item);
    if (!isRecord(target.item.mediaEntries)) target.item.mediaEntries = {};
    setOwn(target.item.mediaEntries, params, item);
  } else {
    throw new ChangeError(`Nothing can be added here as ${params}`);
  }
}

// Like the app's server copy: a tag sent as null stays, with no value.
function setTags(target, data) {
  if (target.kind === 'world' || target.kind === 'media') throw new ChangeError('This item has no tags');
  const tags = parseItem(data);
  if (!Object.values(tags).every((value) => value === null || typeof value === 'string')) {
    throw new ChangeError('Tags must be texts');
  }
  target.item.tags = { ...(isRecord(target.item.tags) ? target.item.tags : {}), ...tags };
}

// Something already gone has nothing left to remove.
function remove(ctx, target, params) {
  if (target.kind === 'world' && params.startsWith('object:')) {
    delete ctx.content.objects[params.slice('object:'.length)];
  } else if (target.kind === 'object' && params.startsWith('activator:')) {
    if (isRecord(target.item.activators)) delete target.item.activators[params.slice('activator:'.length)];
  } else if (target.kind === 'media' && params !== '') {
    if (isRecord(target.item.mediaEntries)) delete target.item.mediaEntries[params];
  } else {
    throw new ChangeError(`Nothing can be removed here as ${params}`);
  }
}

function setFileData(ctx, target, command, params, data) {
  if (target.kind !== 'entry') throw new ChangeError('Only media entries have files');
  if (command === 'setMediaData') {
    storeFile(ctx, isRecordingEntry(target.item) ? 'recordings' : 'mediaPictures', params, Buffer.from(data, 'base64'));
    target.item.fileId = params;
  } else {
    storeFile(ctx, 'texts', params, data);
    target.item.textFileId = params;
  }
}

function applyChange(ctx, command, message) {
  const target = resolve(ctx, message.path);
  switch (command) {
    case 'addNew': addNew(ctx, target, message.params, message.data); break;
    case 'setTags': setTags(target, message.data); break;
    case 'remove': remove(ctx, target, message.params); break;
    default: setFileData(ctx, target, command, message.params, message.data);
  }
  save(target);
}

// ---- answers

function chosenAnswer(event) {
  return answers[event] ?? answers.all ?? 'Ok';
}

function changeAnswer(ctx, socket, command, message) {
  if (!hasStrings(message, ['id', 'path', 'params', 'comment', 'data'])) {
    return { response: 'Failed', message: 'The change could not be read' };
  }
  const chosen = chosenAnswer(command);
  if (chosen === 'Failed') return { response: 'Failed', message: 'The change was refused' };
  try {
    if (chosen === 'Pending') {
      // Held only when its item exists now; whether the change itself applies is known when it is approved.
      resolve(ctx, message.path);
      heldChanges.push({ id: message.id, userId: socket.data.userId, command, message });
      return { response: 'Pending', message: 'The change waits for approval' };
    }
    applyChange(ctx, command, message);
  } catch (error) {
    if (!(error instanceof ChangeError)) throw error;
    return { response: 'Failed', message: error.message };
  }
  return chosen === 'disconnect' ? null : { response: 'Ok' };
}

// A file's bytes would flood the log; only their length is shown.
function loggedChange(message) {
  if (!isRecord(message) || typeof message.data !== 'string' || message.data.length <= 1000) return message;
  return { ...message, data: `<${message.data.length} characters>` };
}

function serveChange(socket, ctx, command) {
  socket.on(command, (...items) => {
    const ackFn = typeof items[items.length - 1] === 'function' ? items.pop() : null;
    const message = items[0];
    ctx.log(`Payload of ${command}: ${JSON.stringify(loggedChange(message))}`);
    const reply = changeAnswer(ctx, socket, command, message);
    const path = isRecord(message) ? message.path : '?';
    const params = isRecord(message) ? message.params : '?';
    ctx.log(`Change ${command} path=${path} params=${params}: ${reply ? reply.response : 'disconnected'}`);
    if (reply) ctx.ack(command, ackFn)(reply);
    else socket.conn.close();
  });
}

// ---- usage feedback and favourites

function isExperience(payload) {
  return isRecord(payload) && Object.values(payload).every((value) => isRecord(value) &&
    (value.counter === undefined || (Number.isInteger(value.counter) && value.counter > 0)) &&
    (value.like === undefined || typeof value.like === 'boolean'));
}

function setExperience(ctx, payload) {
  if (!isExperience(payload)) return { response: 'Failed', message: 'The usage report could not be read' };
  if (!ctx.content.usage) ctx.content.usage = idTable();
  for (const [path, { counter, like }] of Object.entries(payload)) {
    const usage = ctx.content.usage[path] ?? { counter: 0 };
    usage.counter += counter ?? 0;
    if (like !== undefined) usage.like = like;
    ctx.content.usage[path] = usage;
  }
  return { response: 'Ok' };
}

// The favourites belong to the user the connection signed in as; without one they are only acknowledged.
function setFavourites(ctx, socket, payload) {
  if (!isRecord(payload) || !Object.values(payload).every((value) => typeof value === 'boolean')) {
    return { response: 'Failed', message: 'The favourites could not be read' };
  }
  const user = socket.data.userId && ctx.content.users[socket.data.userId];
  if (user) {
    const favourites = new Set(Array.isArray(user.favouriteObjectIds) ? user.favouriteObjectIds : []);
    for (const [objectId, isFavourite] of Object.entries(payload)) {
      if (isFavourite) favourites.add(objectId);
      else favourites.delete(objectId);
    }
    user.favouriteObjectIds = [...favourites].sort();
  }
  return { response: 'Ok' };
}

function serveReport(socket, ctx, event, answer) {
  socket.on(event, (...items) => {
    const ackFn = typeof items[items.length - 1] === 'function' ? items.pop() : null;
    ctx.log(`Payload of ${event}: ${JSON.stringify(items[0])}`);
    const chosen = chosenAnswer(event);
    const reply = chosen === 'Failed' ? { response: 'Failed', message: 'The report was refused' } : answer(items[0]);
    ctx.log(`Answer of ${event}: ${reply.response}`);
    ctx.ack(event, ackFn)(reply);
  });
}

// ---- held changes

function settleHeld(ctx, selection, approve, log) {
  const settled = heldChanges.filter((held) => selection === true || held.id === selection);
  heldChanges = heldChanges.filter((held) => !settled.includes(held));
  for (const held of settled) {
    if (!approve) {
      log(`Held change ${held.id} refused`);
      continue;
    }
    try {
      applyChange(ctx, held.command, held.message);
      log(`Held change ${held.id} approved`);
    } catch (error) {
      if (!(error instanceof ChangeError)) throw error;
      log(`Held change ${held.id} approved, not applicable: ${error.message}`);
    }
  }
}

// ---- controls

function showContent(ctx, objectId, log) {
  const entry = ctx.content.objects[objectId];
  log(`Content of ${objectId}: ${entry ? `${entry.revision} ${entry.data}` : 'missing'}`);
  const files = {};
  for (const table of ['sightImages', 'mediaPictures', 'recordings', 'texts']) {
    files[table] = Object.keys(ctx.content[table]).sort();
  }
  log(`Content files: ${JSON.stringify(files)}`);
}

function applyTestControl(ctx, line, log) {
  let control;
  try {
    control = JSON.parse(line);
  } catch (error) {
    return;
  }
  if (!isRecord(control)) return;
  if (isRecord(control.changeAnswers)) {
    for (const [event, answer] of Object.entries(control.changeAnswers)) {
      if (typeof answer === 'string') answers[event] = answer;
      else delete answers[event];
    }
  }
  for (const [key, approve] of [['approvePending', true], ['refusePending', false]]) {
    if (control[key] === true || typeof control[key] === 'string') settleHeld(ctx, control[key], approve, log);
  }
  if (typeof control.showContent === 'string') showContent(ctx, control.showContent, log);
}

let sharedCtx = null;

// Read at load time, before server.js starts reading its own control lines, so that a line is applied here by
// the time server.js reports it done. The content is the one the connections share.
function listenToTestControls(log) {
  if (!process.stdin.readable) return;
  readline.createInterface({ input: process.stdin }).on('line', (line) => {
    if (sharedCtx) applyTestControl(sharedCtx, line, log);
  });
}

function register(socket, ctx) {
  sharedCtx = ctx;
  for (const command of changeCommands) serveChange(socket, ctx, command);
  serveReport(socket, ctx, 'setExperience', (payload) => setExperience(ctx, payload));
  serveReport(socket, ctx, 'setFavourites', (payload) => setFavourites(ctx, socket, payload));
}

// The ids of the user's changes still held for approval; "getPendingMessageIds" answers them. A change sent on a
// connection that named no user belongs to nobody in particular and is listed to every user who asks.
function pendingMessageIds(userId) {
  return heldChanges.filter((held) => held.userId === undefined || held.userId === userId).map((held) => held.id);
}

listenToTestControls((line) => process.stderr.write(`${line}\n`));

module.exports = { register, pendingMessageIds };
