'use strict';
// The content a stand-in serves, read once from a content folder (the demo content by default) and then
// kept in memory; changes made through the requests live only as long as the process.
//
// Folder layout:
//   content.json        {"version": String (optional), "tags": {global tag: String}}
//   objects/<id>.json   {"revision": Number, "object": {the object as the app decodes a server object}}
//   groups/<id>.json    the group as the app decodes a server group
//   users/<id>.json     {"passwordHash", "email", "nickname", "revision", "rights", "groupMap", "favouriteObjectIds"}
//   data/               files named as in the app's "data" directory:
//                       <activatorId>.sight.jpg, <fileId>.avatarImage.jpg, <fileId>.m4a, <textFileId>.txt
//
// load(folder) answers:
//   {
//     version:       String, the server version the handshake reports; undefined when content.json has none,
//     tags:          {name: String}, the global tags of the handshake, as content.json gives them
//                    ("LicenseVersion", "RootObjectId", "PublicCodeServers", "PublicSbCodeServers"),
//     objects:       {objectId: {revision: Number, data: String (the object's JSON text)}},
//     groups:        {groupId: Object (group JSON)},
//     users:         {userId: Object (the user file above)},
//     sightImages:   {activatorId: Buffer},
//     mediaPictures: {fileId: Buffer},
//     recordings:    {fileId: Buffer},
//     texts:         {textFileId: String (UTF-8)},
//   }
// Every table by id has no prototype (lib/ownKeys.js). A file that cannot be read or parsed stops the load with an
// error naming it.

const fs = require('fs');
const path = require('path');
const { idTable } = require('./ownKeys');

function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (error) {
    throw new Error(`Cannot read content file ${file}: ${error.message}`);
  }
}

function jsonFiles(folder) {
  if (!fs.existsSync(folder)) return [];
  return fs.readdirSync(folder).filter((name) => name.endsWith('.json')).sort();
}

function loadById(folder, make) {
  const byId = idTable();
  for (const name of jsonFiles(folder)) byId[path.basename(name, '.json')] = make(readJson(path.join(folder, name)));
  return byId;
}

function loadObject(entry) {
  return { revision: Number.isInteger(entry.revision) ? entry.revision : 1, data: JSON.stringify(entry.object) };
}

const dataSuffixes = [
  ['.sight.jpg', 'sightImages'],
  ['.avatarImage.jpg', 'mediaPictures'],
  ['.m4a', 'recordings'],
  ['.txt', 'texts'],
];

function loadDataFiles(folder, content) {
  if (!fs.existsSync(folder)) return;
  for (const name of fs.readdirSync(folder).sort()) {
    const match = dataSuffixes.find(([suffix]) => name.endsWith(suffix) && name.length > suffix.length);
    if (!match) continue;
    const [suffix, table] = match;
    const bytes = fs.readFileSync(path.join(folder, name));
    content[table][name.slice(0, -suffix.length)] = table === 'texts' ? bytes.toString('utf8') : bytes;
  }
}

function load(folder) {
  const settings = readJson(path.join(folder, 'content.json'));
  const content = {
    version: typeof settings.version === 'string' ? settings.version : undefined,
    tags: { ...(settings.tags ?? {}) },
    objects: loadById(path.join(folder, 'objects'), loadObject),
    groups: loadById(path.join(folder, 'groups'), (group) => group),
    users: loadById(path.join(folder, 'users'), (user) => user),
    sightImages: idTable(),
    mediaPictures: idTable(),
    recordings: idTable(),
    texts: idTable(),
  };
  loadDataFiles(path.join(folder, 'data'), content);
  return content;
}

module.exports = { load };
