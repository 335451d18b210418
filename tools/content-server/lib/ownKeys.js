'use strict';
// Ids come from messages and addresses, so "constructor", "toString" or "__proto__" must name nothing that a table
// does not hold itself. The content's tables have no prototype; records parsed from JSON (an object's activators and
// media entries, a user's groups) are read and written through ownValue and setOwn.

// A table of values by id without a prototype: an id it lacks reads as undefined, and "__proto__" is an id like any.
function idTable() {
  return Object.create(null);
}

// The value the record holds under the key itself; undefined for an inherited one.
function ownValue(record, key) {
  return Object.hasOwn(record, key) ? record[key] : undefined;
}

// Stores the value under the key in the record itself, where an assignment to "__proto__" would change its prototype.
function setOwn(record, key, value) {
  Object.defineProperty(record, key, { value, writable: true, enumerable: true, configurable: true });
}

module.exports = { idTable, ownValue, setOwn };
