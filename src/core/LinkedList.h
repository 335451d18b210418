#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

// A doubly linked list whose nodes callers keep hold of, so that an element can be moved or taken out
// in constant time. Nodes are owned forward from the head; a node's link back is weak.
template <class T>
class LinkedList {
 public:
  class Node {
   public:
    explicit Node(T element) : value(std::move(element)) {}

    T value;
    std::shared_ptr<Node> next;
    std::weak_ptr<Node> previous;
  };
  using NodePtr = std::shared_ptr<Node>;

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    Iterator() = default;
    explicit Iterator(NodePtr start) : node(std::move(start)) {}
    const T& operator*() const { return node->value; }
    const T* operator->() const { return &node->value; }
    Iterator& operator++() {
      node = node->next;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return node == other.node; }

    NodePtr node;
  };

  LinkedList() = default;
  explicit LinkedList(const std::vector<T>& values) {
    for (const auto& value : values) append(value);
  }
  ~LinkedList() { removeAll(); }
  LinkedList(const LinkedList&) = delete;
  LinkedList& operator=(const LinkedList&) = delete;
  LinkedList(LinkedList&& other) noexcept : head(std::move(other.head)), tail(std::move(other.tail)) {}
  LinkedList& operator=(LinkedList&& other) noexcept {
    if (this != &other) {
      removeAll();
      head = std::move(other.head);
      tail = std::move(other.tail);
    }
    return *this;
  }

  bool isEmpty() const { return !head; }
  std::optional<T> first() const { return head ? std::optional<T>(head->value) : std::nullopt; }
  std::optional<T> last() const { return tail ? std::optional<T>(tail->value) : std::nullopt; }

  NodePtr append(T value) {
    if (!tail) return insertIntoEmpty(std::move(value));
    return insertAfter(tail, std::move(value));
  }
  NodePtr prepend(T value) {
    if (!head) return insertIntoEmpty(std::move(value));
    return insertBefore(head, std::move(value));
  }
  // Nodes are taken by value: the argument may be the list's own head or tail, which these reassign.
  NodePtr insertAfter(NodePtr node, T value) {
    auto inserted = std::make_shared<Node>(std::move(value));
    inserted->previous = node;
    inserted->next = node->next;
    if (node->next)
      node->next->previous = inserted;
    else
      tail = inserted;
    node->next = inserted;
    return inserted;
  }
  NodePtr insertBefore(NodePtr node, T value) {
    const auto previous = node->previous.lock();
    if (previous) return insertAfter(previous, std::move(value));
    auto inserted = std::make_shared<Node>(std::move(value));
    inserted->next = node;
    node->previous = inserted;
    head = inserted;
    return inserted;
  }

  // Absent for a negative index and past the end.
  NodePtr nodeAt(qsizetype index) const {
    if (index < 0) return nullptr;
    NodePtr node = head;
    for (; node && index > 0; --index) node = node->next;
    return node;
  }
  std::optional<T> operator[](qsizetype index) const {
    const auto node = nodeAt(index);
    return node ? std::optional<T>(node->value) : std::nullopt;
  }
  // Replaces the value at the index, or with none removes its node; past the end nothing happens.
  void setValueAt(qsizetype index, std::optional<T> value) {
    const auto node = nodeAt(index);
    if (!node) return;
    if (value)
      node->value = std::move(*value);
    else
      remove(node);
  }

  // The node must belong to this list; it leaves without links.
  T remove(NodePtr node) {
    const auto previous = node->previous.lock();
    const auto next = node->next;
    if (previous)
      previous->next = next;
    else
      head = next;
    if (next)
      next->previous = previous;
    else
      tail = previous;
    node->next.reset();
    node->previous.reset();
    return node->value;
  }
  std::optional<T> removeAt(qsizetype index) {
    const auto node = nodeAt(index);
    return node ? std::optional<T>(remove(node)) : std::nullopt;
  }
  std::optional<T> removeFirst() { return head ? std::optional<T>(remove(head)) : std::nullopt; }
  std::optional<T> removeLast() { return tail ? std::optional<T>(remove(tail)) : std::nullopt; }
  // Releases node by node: a long chain of owning links would otherwise be destroyed recursively.
  void removeAll() {
    tail.reset();
    while (head) {
      auto next = std::move(head->next);
      head = std::move(next);
    }
  }

  NodePtr firstNode(const std::function<bool(const T&)>& predicate) const {
    for (NodePtr node = head; node; node = node->next)
      if (predicate(node->value)) return node;
    return nullptr;
  }

  // A stable sort; comesBefore answers whether its first argument belongs before its second. The nodes
  // are new afterwards.
  void sort(const std::function<bool(const T&, const T&)>& comesBefore) {
    std::vector<T> values(begin(), end());
    std::stable_sort(values.begin(), values.end(), comesBefore);
    removeAll();
    for (auto& value : values) append(std::move(value));
  }

  Iterator begin() const { return Iterator(head); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  NodePtr insertIntoEmpty(T value) {
    head = std::make_shared<Node>(std::move(value));
    tail = head;
    return head;
  }

  NodePtr head;
  NodePtr tail;
};
