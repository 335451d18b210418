'use strict';
// The admin web host's QR-code page, which the guide's QR-code menu opens in the browser:
//   GET /qrcode?<object id>   the QR code of the object's link, <admin web host>/play/?<object id>
//   GET /qrcode?<public id>   the QR code of the public short link, <public code host>/<public id>, for the value of
//                             an object's "PublicId" tag
// The id comes percent-encoded, as the guide sends it. An id that names no object answers 404 with a page that says
// so. The admin web host is the address the stand-in was reached at unless it was started with --admin-web-host (to
// stand in for a deployed host); the public code host is the admin web host followed by "/p" unless it was started
// with --public-code-host.

const qrcode = require('qrcode-generator');

// Links are written as UTF-8, as a browser and the guide's code reader read them.
qrcode.stringToBytes = qrcode.stringToBytesFuncs['UTF-8'];

// Pixels per module and the quiet zone in modules: large enough for a camera held before a screen.
const cellPixels = 8;
const quietModules = 4;

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

function publicIdOf(object) {
  try {
    return JSON.parse(object.data).tags?.PublicId;
  } catch (error) {
    return undefined;
  }
}

// The link the page's code stands for; undefined for an id that names nothing.
function linkFor(content, id, hosts) {
  if (content.objects[id]) return `${hosts.adminWebHost}/play/?${id}`;
  const isPublicId = id !== '' && Object.values(content.objects).some((object) => publicIdOf(object) === id);
  return isPublicId ? `${hosts.publicCodeHost}/${id}` : undefined;
}

function codeImage(link) {
  const code = qrcode(0, 'M');
  code.addData(link, 'Byte');
  code.make();
  return code.createDataURL(cellPixels, quietModules * cellPixels);
}

function page(title, body) {
  return `<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head>` +
         `<body>${body}</body></html>\n`;
}

// answer(content, search, requestHost, options) -> {status, link, html}: search is the URL's query with its "?".
function answer(content, search, requestHost, options) {
  let id;
  try {
    id = decodeURIComponent(search.replace(/^\?/, ''));
  } catch (error) {
    id = '';
  }
  const adminWebHost = (options.adminWebHost ?? `http://${requestHost}`).replace(/\/+$/, '');
  const hosts = { adminWebHost, publicCodeHost: (options.publicCodeHost ?? `${adminWebHost}/p`).replace(/\/+$/, '') };
  const link = linkFor(content, id, hosts);
  if (link === undefined) {
    return { status: 404, html: page('No such object', `<p>No object is known as ${escapeHtml(id)}.</p>`) };
  }
  const shown = escapeHtml(link);
  return {
    status: 200,
    link,
    html: page(link, `<img id="qrcode" src="${codeImage(link)}" alt="${shown}"><p>${shown}</p>`),
  };
}

module.exports = { answer };
