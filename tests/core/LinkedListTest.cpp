/*
 * Tests a doubly linked list whose nodes own the next node and point back weakly. After edits,
 * expectContents() reads the list in both directions and checks both ends, because a wrong back
 * link or tail would not show in a plain forward walk.
 */
#include "core/LinkedList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace linked_list_test {

namespace {

using List = LinkedList<int>;

std::vector<int> forwards(const List& list) { return {list.begin(), list.end()}; }

// Walks the weak links back from the last node, so that a broken link shows.
std::vector<int> backwards(const List& list) {
  // Goes to the last node by the forward links, then returns by the backward ones, putting each
  // value in front so that the result reads in list order. A missing back link makes it too short;
  // an empty list gives an empty vector.
  std::vector<int> values;
  auto node = list.nodeAt(0);
  while (node && node->next) node = node->next;
  for (; node; node = node->previous.lock()) values.insert(values.begin(), node->value);
  return values;
}

void expectContents(const List& list, const std::vector<int>& expected) {
  EXPECT_EQ(forwards(list), expected);
  EXPECT_EQ(backwards(list), expected);
  EXPECT_EQ(list.first(), expected.empty() ? std::nullopt : std::optional(expected.front()));
  EXPECT_EQ(list.last(), expected.empty() ? std::nullopt : std::optional(expected.back()));
}

}  // namespace

TEST(LinkedListTest, InsertsAndRemovesAtEitherEndAndInTheMiddle) {
  List list({2, 4});
  // Step by step: {2, 4} becomes {1, 2, 4}, then {1, 2, 3, 4}, then 5 goes behind index 3 and 0 in
  // front.
  list.insertBefore(list.nodeAt(0), 1);
  list.insertAfter(list.nodeAt(1), 3);
  list.insertAfter(list.nodeAt(3), 5);
  list.prepend(0);
  expectContents(list, {0, 1, 2, 3, 4, 5});

  // Holding the node keeps it alive after its removal, so that its cleared links can be checked.
  const auto tail = list.nodeAt(5);
  EXPECT_EQ(list.remove(tail), 5);
  EXPECT_EQ(tail->next, nullptr);
  EXPECT_EQ(tail->previous.lock(), nullptr);
  EXPECT_EQ(list.removeFirst(), 0);
  EXPECT_EQ(list.removeAt(1), 2);
  expectContents(list, {1, 3, 4});
  EXPECT_EQ(list.removeLast(), 4);
  EXPECT_EQ(list.removeLast(), 3);
  EXPECT_EQ(list.removeLast(), 1);
  expectContents(list, {});
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(list.removeFirst(), std::nullopt);
  EXPECT_EQ(list.removeLast(), std::nullopt);
  // Appending to a list that was emptied shows that no old end was kept.
  list.append(7);
  expectContents(list, {7});
}

TEST(LinkedListTest, IndexesOutsideTheListAnswerNothingAndChangeNothing) {
  List list({1, 2, 3});
  EXPECT_EQ(list.nodeAt(-1), nullptr);
  EXPECT_EQ(list.nodeAt(3), nullptr);
  EXPECT_EQ(list[3], std::nullopt);
  EXPECT_EQ(list.removeAt(3), std::nullopt);
  list.setValueAt(3, 9);
  list.setValueAt(-1, std::nullopt);
  expectContents(list, {1, 2, 3});

  list.setValueAt(1, 20);
  EXPECT_EQ(list[1], 20);
  // Setting a position to no value removes its node; outside the list, as above, it does nothing.
  list.setValueAt(2, std::nullopt);
  expectContents(list, {1, 20});
}

TEST(LinkedListTest, FindsTheFirstMatchingNodeAndSortsStably) {
  using Pair = std::pair<int, char>;
  LinkedList<Pair> list({{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}});
  EXPECT_EQ(list.firstNode([](const Pair& p) { return p.first == 1; })->value.second, 'b');
  EXPECT_EQ(list.firstNode([](const Pair& p) { return p.first == 3; }), nullptr);

  // Equal keys keep their order: b stays before d, and a before c.
  list.sort([](const Pair& a, const Pair& b) { return a.first < b.first; });
  EXPECT_EQ((std::vector<Pair>{list.begin(), list.end()}), (std::vector<Pair>{{1, 'b'}, {1, 'd'}, {2, 'a'}, {2, 'c'}}));
  EXPECT_EQ(list.last()->second, 'c');
}

TEST(LinkedListTest, ALongListIsReleasedWithoutExhaustingTheStack) {
  {
    List list;
    // If each node released the next one recursively, a million nodes would need a million nested
    // calls when moved goes out of scope.
    for (int i = 0; i < 1'000'000; ++i) list.append(i);
    List moved = std::move(list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(moved.last(), 999'999);
  }
  List list({1});
  list.removeAll();
  expectContents(list, {});
}

}  // namespace linked_list_test
