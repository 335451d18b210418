#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// At most one value per key, served lowest priority value first. An entry's priority only ever goes
// down while it is queued. Entries at 100000 or above are parked: they count, can be lowered, but never
// pop; neither does a priority that is not a number. Equal priorities pop in the order they got them.
// Not locked. The entries that can pop are kept in their order as well, so that a pop costs the logarithm of
// the queue's size: a city's download queues tens of thousands of files and pops each of them.
template <class Key, class Value, class Hash = std::hash<Key>>
class PriorityQueue {
  // The keys that can pop, by priority; each points at its key in the map.
  using Order = std::multimap<double, const Key*>;

 public:
  struct QueueValue {
    double priority;
    Value value;
    // Where the entry stands in the order; none while it is parked.
    std::optional<typename Order::iterator> place{};
  };
  using Map = std::unordered_map<Key, QueueValue, Hash>;

  PriorityQueue() = default;
  // The order points into the map: a copy points into its own.
  PriorityQueue(const PriorityQueue& other) : _idToPriorityMap(other._idToPriorityMap) { reorder(); }
  PriorityQueue& operator=(const PriorityQueue& other) {
    if (this != &other) {
      _idToPriorityMap = other._idToPriorityMap;
      reorder();
    }
    return *this;
  }
  PriorityQueue(PriorityQueue&& other) noexcept
      : _idToPriorityMap(std::move(other._idToPriorityMap)), _order(std::move(other._order)) {
    other.removeAll();
  }
  PriorityQueue& operator=(PriorityQueue&& other) noexcept {
    _idToPriorityMap = std::move(other._idToPriorityMap);
    _order = std::move(other._order);
    other.removeAll();
    return *this;
  }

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
    auto found = _idToPriorityMap.find(key);
    if (found != _idToPriorityMap.end() && !(priority < found->second.priority)) return false;
    if (found == _idToPriorityMap.end()) {
      found = _idToPriorityMap.emplace(key, QueueValue{priority, std::move(value)}).first;
    } else {
      found->second.value = std::move(value);
    }
    place(*found, priority);
    return true;
  }

  // Lowers the priority of a queued key, keeping its value. Answers whether the queue changed.
  bool update(const Key& key, double priority) {
    const auto found = _idToPriorityMap.find(key);
    if (found == _idToPriorityMap.end() || !(priority < found->second.priority)) return false;
    place(*found, priority);
    return true;
  }

  bool contains(const Key& key) const { return _idToPriorityMap.contains(key); }
  void remove(const Key& key) {
    const auto found = _idToPriorityMap.find(key);
    if (found == _idToPriorityMap.end()) return;
    unplace(found->second);
    _idToPriorityMap.erase(found);
  }
  // Releases the storage as well.
  void removeAll() {
    Order().swap(_order);
    Map().swap(_idToPriorityMap);
  }

  // Takes out the entry with the lowest priority below 100000: (key, priority, value).
  std::optional<std::tuple<Key, double, Value>> pop() {
    return pop([](const Key&) { return true; });
  }

  // As pop, among the keys the predicate admits only.
  template <class Admits>
  std::optional<std::tuple<Key, double, Value>> pop(const Admits& admits) {
    for (auto next = _order.begin(); next != _order.end(); ++next) {
      if (!admits(*next->second)) continue;
      const auto found = _idToPriorityMap.find(*next->second);
      _order.erase(next);
      std::tuple<Key, double, Value> popped{found->first, found->second.priority, std::move(found->second.value)};
      _idToPriorityMap.erase(found);
      return popped;
    }
    return std::nullopt;
  }

  // Walks the entries in the map's order without changing the queue.
  void forEachEntry(const std::function<void(const Key&, double, const Value&)>& callback) const {
    for (const auto& [key, queued] : _idToPriorityMap) callback(key, queued.priority, queued.value);
  }

  const Map& idToPriorityMap() const { return _idToPriorityMap; }

 private:
  static bool canPop(double priority) { return priority < 100000.0; }

  void place(typename Map::value_type& entry, double priority) {
    unplace(entry.second);
    entry.second.priority = priority;
    if (canPop(priority)) entry.second.place = _order.emplace(priority, &entry.first);
  }

  void unplace(QueueValue& queued) {
    if (queued.place) _order.erase(*std::exchange(queued.place, std::nullopt));
  }

  void reorder() {
    _order.clear();
    for (auto& entry : _idToPriorityMap) {
      entry.second.place.reset();
      if (canPop(entry.second.priority)) entry.second.place = _order.emplace(entry.second.priority, &entry.first);
    }
  }

  Map _idToPriorityMap;
  Order _order;
};
