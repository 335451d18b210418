'use strict';
// Reverse geocoding for the content's area, answered as Nominatim answers GET /reverse?format=jsonv2&lat=&lon=,
// so that the demo asks no public service for the names of its places.
//
// The demo is one building: every point within areaMetres of a placed object lies in the root object (the
// museum) and goes by its name. Anywhere else the stand-in knows nothing, and says so as Nominatim does for
// the open sea: {"error": "Unable to geocode"} with status 200.

const areaMetres = 2000;
const earthRadiusMetres = 6371000;

function tagsOf(object) {
  try {
    return JSON.parse(object.data).tags ?? {};
  } catch (error) {
    return {};
  }
}

// "lat:48.137430,lon:11.575490,rad:15.000000" as the objects' "ObjectCoords" give their place.
function placeOf(tags) {
  const fields = {};
  for (const part of String(tags.ObjectCoords ?? '').split(',')) {
    const [key, value] = part.split(':');
    fields[key] = Number(value);
  }
  return Number.isFinite(fields.lat) && Number.isFinite(fields.lon) ? { lat: fields.lat, lon: fields.lon } : null;
}

function distanceMetres(a, b) {
  const radians = (degrees) => (degrees * Math.PI) / 180;
  const dLat = radians(b.lat - a.lat);
  const dLon = radians(b.lon - a.lon);
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(radians(a.lat)) * Math.cos(radians(b.lat)) * Math.sin(dLon / 2) ** 2;
  return 2 * earthRadiusMetres * Math.asin(Math.min(1, Math.sqrt(h)));
}

function coordinate(text, limit) {
  if (typeof text !== 'string' || text.trim() === '') return null;
  const value = Number(text);
  return Number.isFinite(value) && Math.abs(value) <= limit ? value : null;
}

// The building everything in the area belongs to: the root object, else the placed object nearest the point.
function buildingFor(content, point, placed) {
  const root = content.objects[content.tags.RootObjectId];
  if (root) {
    const tags = tagsOf(root);
    if (tags.Description) return { name: tags.Description, place: placeOf(tags) ?? point };
  }
  const nearest = placed.reduce((best, entry) =>
    (!best || distanceMetres(point, entry.place) < distanceMetres(point, best.place) ? entry : best), null);
  return { name: nearest.name, place: nearest.place };
}

// Answers {status, body} for the query of a GET /reverse.
function reverse(content, query) {
  const lat = coordinate(query.get('lat'), 90);
  const lon = coordinate(query.get('lon'), 180);
  if (lat === null || lon === null) {
    return { status: 400, body: { error: { code: 400, message: 'Parameters lat and lon are required' } } };
  }
  const point = { lat, lon };
  const placed = Object.values(content.objects)
    .map((object) => {
      const tags = tagsOf(object);
      return { name: tags.Description, place: placeOf(tags) };
    })
    .filter((entry) => entry.name && entry.place);
  if (!placed.some((entry) => distanceMetres(point, entry.place) <= areaMetres)) {
    return { status: 200, body: { error: 'Unable to geocode' } };
  }
  const building = buildingFor(content, point, placed);
  return {
    status: 200,
    body: {
      place_id: 1,
      licence: 'Demo content of the guide',
      osm_type: 'way',
      osm_id: 1,
      lat: String(building.place.lat),
      lon: String(building.place.lon),
      category: 'tourism',
      type: 'museum',
      place_rank: 30,
      addresstype: 'tourism',
      name: building.name,
      display_name: building.name,
      address: { tourism: building.name },
    },
  };
}

module.exports = { reverse };
