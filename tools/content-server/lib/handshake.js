'use strict';
// The handshake: the app says "appStarted" on every connect and is approved with the server's version and
// global tags, or refused (with a message for the user) while the refuse switch is on or when what it sent is
// not a handshake. "appStopped" ends a session and asks for no answer. A forged answer (lib/forcedAnswers.js)
// replaces the real one, so that tests can send an empty, malformed or hostile approval. A handshake that names a
// known user makes the connection that user's, as a sign-in does: the app signs in once and names its user in the
// handshake of every later connection.

const { forcedAnswer } = require('./forcedAnswers');

function isStringList(value) {
  return Array.isArray(value) && value.every((item) => typeof item === 'string');
}

function isHandshake(payload) {
  if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) return false;
  const { appVersion, appPlatform, deviceId, languageIds, userId } = payload;
  return typeof appVersion === 'string' && typeof appPlatform === 'string' && typeof deviceId === 'string' &&
         isStringList(languageIds) && (userId === undefined || typeof userId === 'string');
}

function answer(ctx, payload) {
  if (ctx.options.refuseHandshake) return { response: 'Failed', message: 'The server accepts no connections now' };
  if (!isHandshake(payload)) return { response: 'Failed', message: 'The app sent an unreadable handshake' };
  return { response: 'Ok', version: ctx.content.version, tags: { ...ctx.content.tags } };
}

function register(socket, ctx) {
  socket.on('appStarted', (...items) => {
    const ackFn = typeof items[items.length - 1] === 'function' ? items.pop() : null;
    const forced = forcedAnswer('appStarted');
    const reply = forced ?? [answer(ctx, items[0])];
    ctx.log(`Handshake of ${socket.id}: ${forced ? 'forced answer' : reply[0].response}`);
    if (!forced && reply[0].response === 'Ok') {
      const userId = items[0].userId;
      if (typeof userId === 'string' && ctx.content.users[userId]) socket.data.userId = userId;
      else delete socket.data.userId;
    }
    ctx.ack('appStarted', ackFn)(...reply);
  });
  socket.on('appStopped', () => ctx.log(`Client ${socket.id} stopped`));
}

module.exports = { register };
