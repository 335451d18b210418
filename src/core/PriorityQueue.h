#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// At most one value per key, served lowest priority value first. An entry's priority only ever goes
// down while it is queued. Entries at 100000 or above are parked: they count, can be lowered, but never
// pop; neither does a priority that is not a number. No order is promised among equal priorities.
// Not locked. pop scans every entry: the queues stay small.
template <class Key, class Value, class Hash = std::hash<Key>>
class PriorityQueue {
 public:
  struct QueueValue {
    double priority;
    Value value;
  };
  using Map = std::unordered_map<Key, QueueValue, Hash>;

  std::size_t count() const { return _idToPriorityMap.size(); }
  bool isEmpty() const { return _idToPriorityMap.empty(); }

  std::unordered_set<Key, Hash> keys() const {
    std::unordered_set<Key, Hash> result;
    for (const auto& entry : _idToPriorityMap) result.insert(entry.first);
    return result;
  }

  // Queues the value, or replaces value and priority of a queued key when the priority is strictly
  // lower. Answers whether the queue changed.
  bool push(const Key& key, Value value, double priority) {
    const auto found = _idToPriorityMap.find(key);
    if (found != _idToPriorityMap.end() && !(priority < found->second.priority)) return false;
    _idToPriorityMap.insert_or_assign(key, QueueValue{priority, std::move(value)});
    return true;
  }

  // Lowers the priority of a queued key, keeping its value. Answers whether the queue changed.
  bool update(const Key& key, double priority) {
    const auto found = _idToPriorityMap.find(key);
    if (found == _idToPriorityMap.end() || !(priority < found->second.priority)) return false;
    found->second.priority = priority;
    return true;
  }

  bool contains(const Key& key) const { return _idToPriorityMap.contains(key); }
  void remove(const Key& key) { _idToPriorityMap.erase(key); }
  // Releases the storage as well.
  void removeAll() { Map().swap(_idToPriorityMap); }

  // Takes out the entry with the lowest priority below 100000: (key, priority, value).
  std::optional<std::tuple<Key, double, Value>> pop() {
    return pop([](const Key&) { return true; });
  }

  // As pop, among the keys the predicate admits only.
  template <class Admits>
  std::optional<std::tuple<Key, double, Value>> pop(const Admits& admits) {
    auto best = _idToPriorityMap.end();
    double bound = 100000.0;
    for (auto entry = _idToPriorityMap.begin(); entry != _idToPriorityMap.end(); ++entry) {
      if (entry->second.priority < bound && admits(entry->first)) {
        best = entry;
        bound = entry->second.priority;
      }
    }
    if (best == _idToPriorityMap.end()) return std::nullopt;
    std::tuple<Key, double, Value> popped{best->first, best->second.priority, std::move(best->second.value)};
    _idToPriorityMap.erase(best);
    return popped;
  }

  // Walks the entries in the map's order without changing the queue.
  void forEachEntry(const std::function<void(const Key&, double, const Value&)>& callback) const {
    for (const auto& [key, queued] : _idToPriorityMap) callback(key, queued.priority, queued.value);
  }

  const Map& idToPriorityMap() const { return _idToPriorityMap; }

 private:
  Map _idToPriorityMap;
};
