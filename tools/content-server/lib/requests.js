'use strict';
// The data requests: object lists and revisions, pending message ids, objects, trained pictures, media files,
// texts, login, logout, user status and the group requests. Every answer comes from ctx.content; logins,
// logouts and leaving a group change it in memory only.
//
// Item 0 of every acknowledgement is a record with "response" ("Ok" or "Failed") and, where there is something
// to tell the user, "message"; the requests that the app reads as string records get string values only.
// "getPendingMessageIds" is answered by a plain array of the ids of the user's changes held for approval
// (lib/changes.js).
//
// Test controls, one JSON object a line on stdin besides those of server.js:
//   {"forceAnswer": ...}                 forged answers, see lib/forcedAnswers.js
//   {"recordPayloads": true | false}     log "Payload of <event>: <JSON>" for every request
//                                        ("passwordHash" is logged as "<hidden>")
//   {"dropConnectionForFiles": ["<file id>", ...]}
//                                        drop the connection instead of answering a request for one of these
//                                        files (a media file, a text or an activator's trained picture), as a
//                                        proxy that refuses a large answer would; [] answers them again

const readline = require('readline');
const { forcedAnswer } = require('./forcedAnswers');
const changes = require('./changes');
const { idTable, ownValue } = require('./ownKeys');

let recordPayloads = false;
let connectionDroppingFiles = [];

function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isStringList(value) {
  return Array.isArray(value) && value.every((item) => typeof item === 'string');
}

function hasStrings(payload, keys) {
  return isRecord(payload) && keys.every((key) => typeof payload[key] === 'string');
}

const malformed = { response: 'Failed', message: 'The request could not be read' };

function failed(message) {
  return { response: 'Failed', message };
}

function applyTestControl(line) {
  let control;
  try {
    control = JSON.parse(line);
  } catch (error) {
    return;
  }
  if (isRecord(control) && typeof control.recordPayloads === 'boolean') recordPayloads = control.recordPayloads;
  if (isRecord(control) && isStringList(control.dropConnectionForFiles)) {
    connectionDroppingFiles = control.dropConnectionForFiles;
  }
}

// The file a file request asks for; undefined for every other request.
function requestedFile(event, payload) {
  if (!isRecord(payload)) return undefined;
  switch (event) {
    case 'getMediaData': return payload.fileId;
    case 'getTextData': return payload.textFileId;
    case 'getSightImage': return payload.activatorId;
    default: return undefined;
  }
}

// Read at load time, before server.js starts reading its own control lines, so that a line is applied here by
// the time server.js reports it done.
function listenToTestControls() {
  if (!process.stdin.readable) return;
  readline.createInterface({ input: process.stdin }).on('line', applyTestControl);
}

// ---- objects and lists

function parsedObject(entry) {
  try {
    return JSON.parse(entry.data);
  } catch (error) {
    return null;
  }
}

function tagOf(object, key) {
  const tags = object && isRecord(object.tags) ? object.tags : {};
  return typeof tags[key] === 'string' ? tags[key] : undefined;
}

// The object's own "ObjectCoords", else those of its first activator that has them; "lat:%f,lon:%f,rad:%f", as
// the app writes them.
function locationOf(object) {
  const activators = object && isRecord(object.activators) ? Object.values(object.activators) : [];
  for (const holder of [object, ...activators]) {
    const text = tagOf(holder, 'ObjectCoords');
    const match = text && /^lat:(-?[\d.]+),lon:(-?[\d.]+)/.exec(text);
    if (match) return { latitude: Number(match[1]), longitude: Number(match[2]) };
  }
  return undefined;
}

function activatorsOf(object) {
  return object && isRecord(object.activators) ? Object.values(object.activators) : [];
}

function mediaEntriesOf(object) {
  return object && isRecord(object.mediaEntries) ? Object.values(object.mediaEntries) : [];
}

// The group id as lists name it: objects without a group belong to "unassigned".
function listedGroupOf(object) {
  const groupId = tagOf(object, 'UserGroupId');
  return groupId ? groupId : 'unassigned';
}

function isPublicGroup(ctx, groupId) {
  const group = ctx.content.groups[groupId];
  if (!isRecord(group)) return false;
  if (group.publicAccess === false) return false;
  return group.publicAccess === true || tagOf(group, 'Accessibility') === 'public';
}

function inGroupList(ctx, list, groupId) {
  return list.includes(groupId) || (list.includes('anyPublic') && isPublicGroup(ctx, groupId));
}

function hasFlag(object, flagId) {
  return tagOf(object, `ContentFlag_${flagId}`) === 'true';
}

function passesContentTypes(object, select) {
  const groupId = listedGroupOf(object);
  const excluded = isRecord(select.excludedContentType) ? select.excludedContentType[groupId] : undefined;
  if (isStringList(excluded) && excluded.some((flagId) => hasFlag(object, flagId))) return false;
  const included = isRecord(select.includedContentType) ? select.includedContentType[groupId] : undefined;
  if (isStringList(included) && !included.every((flagId) => hasFlag(object, flagId))) return false;
  return true;
}

function withinBox(object, box) {
  const location = locationOf(object);
  if (!location) return false;
  const numbers = ['minLat', 'maxLat', 'minLong', 'maxLong'].every((key) => typeof box[key] === 'number');
  if (!numbers) return true;
  return location.latitude >= box.minLat && location.latitude <= box.maxLat &&
         location.longitude >= box.minLong && location.longitude <= box.maxLong;
}

// An object whose entries name no language speaks to everybody.
function speaksOneOf(object, languages) {
  const spoken = mediaEntriesOf(object).map((entry) => tagOf(entry, 'Language')).filter((id) => id !== undefined);
  if (spoken.length === 0) return true;
  return spoken.some((id) => id === 'independent' || languages.includes(id));
}

// Every selection key the app sends; a key that is missing or not of its form selects nothing out.
function objectMatches(ctx, object, select) {
  if (!isRecord(select)) return true;
  const activators = activatorsOf(object);
  if (select.enabledOnly === true && tagOf(object, 'IsEnabled') === 'false') return false;
  if (typeof select.foreignCode === 'string' &&
      !activators.some((activator) => tagOf(activator, 'ForeignCode') === select.foreignCode)) {
    return false;
  }
  if (isRecord(select.locationBox) && !withinBox(object, select.locationBox)) return false;
  if (isStringList(select.creators) && !select.creators.includes(tagOf(object, 'CreatorId'))) return false;
  if (isStringList(select.beaconIds) &&
      !activators.some((activator) => select.beaconIds.includes(tagOf(activator, 'BeaconId')))) {
    return false;
  }
  const groupId = listedGroupOf(object);
  if (isStringList(select.userGroups) && !inGroupList(ctx, select.userGroups, groupId)) return false;
  if (isStringList(select.includedGroups) && !inGroupList(ctx, select.includedGroups, groupId)) return false;
  if (isStringList(select.excludedGroups) && select.excludedGroups.includes(groupId)) return false;
  if (!passesContentTypes(object, select)) return false;
  if (isStringList(select.parentIds) && !select.parentIds.includes(tagOf(object, 'ParentObjectId') ?? '')) {
    return false;
  }
  if (isStringList(select.activationObjectIds) &&
      !activators.some((activator) => select.activationObjectIds.includes(tagOf(activator, 'ActivationObjectId')))) {
    return false;
  }
  if (isStringList(select.languages) && !speaksOneOf(object, select.languages)) return false;
  return true;
}

function objectList(ctx, payload) {
  if (!isRecord(payload) || !isStringList(payload.obligatoryIds)) return malformed;
  const select = payload.select;
  const limit = isRecord(select) && Number.isInteger(select.limit) ? select.limit : 1000;
  const list = [];
  for (const id of Object.keys(ctx.content.objects).sort()) {
    const entry = ctx.content.objects[id];
    const object = parsedObject(entry);
    if (!objectMatches(ctx, object, select)) continue;
    const record = { objectId: id, revision: entry.revision, rank: 1 - list.length / 1000 };
    const location = locationOf(object);
    if (location) record.location = location;
    list.push(record);
    if (list.length >= limit) break;
  }
  return { response: 'Ok', objectList: list };
}

function revisionsOf(ids, table, revision) {
  const revisions = idTable();
  for (const id of isStringList(ids) ? ids : []) {
    if (table[id] !== undefined) revisions[id] = revision(table[id]);
  }
  return revisions;
}

function revisionNumbers(ctx, payload) {
  if (!isRecord(payload)) return malformed;
  const { objects, groups, users } = ctx.content;
  const numberOr1 = (value) => (Number.isInteger(value) ? value : 1);
  return {
    response: 'Ok',
    objectRevisions: revisionsOf(payload.objectIdList, objects, (entry) => entry.revision),
    projectRevisions: revisionsOf(payload.projectIdList, groups, (group) => numberOr1(group.revision)),
    userRevisions: revisionsOf(payload.userIdList, users, (user) => numberOr1(user.revision)),
  };
}

function findObjectId(ctx, requested) {
  if (ctx.content.objects[requested]) return requested;
  return Object.keys(ctx.content.objects).find(
    (id) => tagOf(parsedObject(ctx.content.objects[id]), 'PublicId') === requested);
}

function objectData(ctx, payload) {
  if (!hasStrings(payload, ['objectId'])) return malformed;
  const id = findObjectId(ctx, payload.objectId);
  if (!id) return failed('The object does not exist');
  const entry = ctx.content.objects[id];
  return { response: 'Ok', revision: entry.revision, data: entry.data };
}

// ---- files

function fileAnswer(bytes, missingMessage) {
  if (bytes === undefined) return failed(missingMessage);
  return { response: 'Ok', data: Buffer.from(bytes).toString('base64') };
}

function sightImage(ctx, payload) {
  if (!hasStrings(payload, ['activatorId'])) return malformed;
  return fileAnswer(ctx.content.sightImages[payload.activatorId], 'The picture does not exist');
}

function mediaData(ctx, payload) {
  if (!hasStrings(payload, ['objectId', 'fileId', 'mediaType'])) return malformed;
  const recorded = payload.mediaType === 'speak' || payload.mediaType === 'textDoc';
  const table = recorded ? ctx.content.recordings : ctx.content.mediaPictures;
  return fileAnswer(table[payload.fileId], 'The file does not exist');
}

function textData(ctx, payload) {
  if (!hasStrings(payload, ['textFileId'])) return malformed;
  const text = ctx.content.texts[payload.textFileId];
  if (text === undefined) return failed('The text does not exist');
  return { response: 'Ok', data: text };
}

// ---- users

function findUserId(ctx, payload) {
  if (typeof payload.userId === 'string') return ctx.content.users[payload.userId] ? payload.userId : undefined;
  return Object.keys(ctx.content.users).find((id) => sameAddress(ctx.content.users[id].email, payload.email));
}

// As mail providers do, an address reaches its account whatever the case of its letters.
function sameAddress(stored, given) {
  return typeof stored === 'string' && typeof given === 'string' && stored.toLowerCase() === given.toLowerCase();
}

function login(ctx, socket, payload) {
  const identified = hasStrings(payload, ['passwordHash', 'deviceId']) &&
                     (typeof payload.userId === 'string' || typeof payload.email === 'string');
  if (!identified) return malformed;
  const userId = findUserId(ctx, payload);
  const user = userId && ctx.content.users[userId];
  if (!user || user.passwordHash !== payload.passwordHash) return failed('Wrong e-mail address or password');
  socket.data.userId = userId;
  return { response: 'Ok', message: `Welcome, ${user.nickname ?? ''}`, userId, email: user.email ?? '' };
}

function logout(socket, payload) {
  if (!hasStrings(payload, ['deviceId'])) return malformed;
  delete socket.data.userId;
  return { response: 'Ok', message: 'Logged out' };
}

function userStatus(ctx, payload) {
  if (!hasStrings(payload, ['userId']) || typeof payload.withAvatar !== 'boolean') return malformed;
  const user = ctx.content.users[payload.userId];
  if (!user) return failed('The user does not exist');
  const answer = { response: 'Ok', nickname: user.nickname ?? '', email: user.email ?? '' };
  for (const key of ['revision', 'rights', 'groupMap', 'favouriteObjectIds']) {
    if (user[key] !== undefined) answer[key] = user[key];
  }
  if (payload.withAvatar && typeof user.avatar === 'string') answer.avatar = user.avatar;
  return answer;
}

// ---- groups

function groupData(ctx, payload) {
  if (!hasStrings(payload, ['groupId', 'projectId'])) return malformed;
  const group = ctx.content.groups[payload.groupId];
  if (!group) return failed('The group does not exist');
  return { response: 'Ok', ...group };
}

function joinGroup(ctx, payload) {
  if (!hasStrings(payload, ['groupId', 'projectId', 'reason'])) return malformed;
  if (!ctx.content.groups[payload.groupId]) return failed('The group does not exist');
  return { response: 'Ok', message: 'Your request was sent to the group\'s administrators' };
}

function inviteToGroup(ctx, socket, payload) {
  const wellFormed = hasStrings(payload, ['groupId', 'email', 'reason']) && typeof payload.asAdmin === 'boolean';
  if (!wellFormed) return malformed;
  if (!socket.data.userId) return failed('Please log in first');
  if (!ctx.content.groups[payload.groupId]) return failed('The group does not exist');
  return { response: 'Ok', message: 'The invitation was sent' };
}

function leaveGroup(ctx, socket, payload) {
  if (!hasStrings(payload, ['groupId'])) return malformed;
  const user = socket.data.userId && ctx.content.users[socket.data.userId];
  if (!user) return failed('Please log in first');
  if (!isRecord(user.groupMap) || ownValue(user.groupMap, payload.groupId) === undefined) {
    return failed('You are not a member of this group');
  }
  delete user.groupMap[payload.groupId];
  user.revision = (Number.isInteger(user.revision) ? user.revision : 1) + 1;
  return { response: 'Ok', message: 'You left the group' };
}

// ---- registration

function loggedPayload(payload) {
  if (!isRecord(payload) || payload.passwordHash === undefined) return payload;
  return { ...payload, passwordHash: '<hidden>' };
}

function serve(socket, ctx, event, answer) {
  socket.on(event, (...items) => {
    const ackFn = typeof items[items.length - 1] === 'function' ? items.pop() : null;
    if (recordPayloads) ctx.log(`Payload of ${event}: ${JSON.stringify(loggedPayload(items[0]))}`);
    const file = requestedFile(event, items[0]);
    if (file !== undefined && connectionDroppingFiles.includes(file)) {
      ctx.log(`Connection dropped instead of answering ${event} for ${file}`);
      socket.conn.close();
      return;
    }
    const reply = forcedAnswer(event) ?? [answer(items[0])];
    ctx.ack(event, ackFn)(...reply);
  });
}

function register(socket, ctx) {
  serve(socket, ctx, 'getObjectList', (payload) => objectList(ctx, payload));
  serve(socket, ctx, 'getRevisionNumber', (payload) => revisionNumbers(ctx, payload));
  serve(socket, ctx, 'getPendingMessageIds',
        (payload) => (hasStrings(payload, ['userId']) ? changes.pendingMessageIds(payload.userId) : malformed));
  serve(socket, ctx, 'objectData', (payload) => objectData(ctx, payload));
  serve(socket, ctx, 'getSightImage', (payload) => sightImage(ctx, payload));
  serve(socket, ctx, 'getMediaData', (payload) => mediaData(ctx, payload));
  serve(socket, ctx, 'getTextData', (payload) => textData(ctx, payload));
  serve(socket, ctx, 'userLogin', (payload) => login(ctx, socket, payload));
  serve(socket, ctx, 'userLogout', (payload) => logout(socket, payload));
  serve(socket, ctx, 'requestUserStatus', (payload) => userStatus(ctx, payload));
  serve(socket, ctx, 'getGroupData', (payload) => groupData(ctx, payload));
  serve(socket, ctx, 'joinGroup', (payload) => joinGroup(ctx, payload));
  serve(socket, ctx, 'inviteToGroup', (payload) => inviteToGroup(ctx, socket, payload));
  serve(socket, ctx, 'leaveGroup', (payload) => leaveGroup(ctx, socket, payload));
}

listenToTestControls();

module.exports = { register };
