/*
 * Exercises an owning doubly linked list and the key-sorted index that can be attached to it,
 * using small integer elements. Elements pass from the test to the list when inserted, and a death
 * counter shows when the list deletes them or hands them back. An index set on the list follows
 * its insertions and removals, while the later tests drive an index alone with elements it does
 * not own.
 */
#include "ostrellib/core/Aseznam.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// The counter may be null for tests that don't count. Otherwise it must outlive the item, because
// the destructor writes to it.
struct Item : Aprvek {
  explicit Item(int v, int* deaths = nullptr) : value(v), deaths(deaths) {}
  ~Item() override {
    if (deaths != nullptr) {
      ++*deaths;
    }
  }
  int value;
  int* deaths;
};

// Walks the list both ways and also checks the count, so a broken back link fails here even when
// the forward order looks right.
std::vector<int> Values(const Aseznam& list) {
  std::vector<int> values;
  for (Aprvek* e = list.Head(); e != nullptr; e = e->Next()) {
    values.push_back(static_cast<Item*>(e)->value);
  }
  // The backward links agree with the forward ones.
  std::vector<int> backward;
  for (Aprvek* e = list.Tail(); e != nullptr; e = e->Prev()) {
    backward.insert(backward.begin(), static_cast<Item*>(e)->value);
  }
  EXPECT_EQ(values, backward);
  EXPECT_EQ(values.size(), list.Count());
  return values;
}

class ValueIndex : public Aindex {
public:
  // The index holds plain void pointers that were stored as Aprvek*, so they must be cast back to
  // that type first and only then down to Item.
  uint64_t GetKey(const void* element) const override {
    return static_cast<uint64_t>(static_cast<const Item*>(static_cast<const Aprvek*>(element))->value);
  }
};

TEST(Aseznam, InsertionsRemovalAndOwnership) {
  int deaths = 0;
  {
    Aseznam list;
    auto* two = new Item(2, &deaths);
    list.AddTail(two);
    list.AddHead(new Item(1, &deaths));
    list.AddTail(new Item(4, &deaths));
    // A null position means the front: 1, 2, 4 becomes 0, 1, 2, 4.
    list.InsertBefore(nullptr, new Item(0, &deaths));
    list.InsertBefore(list.Tail(), new Item(3, &deaths));
    auto* head = new Item(-1, &deaths);
    list.InsertBefore(list.Head(), head);
    EXPECT_EQ(Values(list), (std::vector<int>{-1, 0, 1, 2, 3, 4}));

    // With false the caller gets the element back unlinked and must delete it, hence the explicit
    // delete below.
    list.Remove(two, false);
    EXPECT_EQ(two->Prev(), nullptr);
    EXPECT_EQ(two->Next(), nullptr);
    EXPECT_EQ(deaths, 0);
    delete two;
    list.Remove(head, true);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 3, 4}));
  }
  // Two deaths happened inside the block; the list's destructor adds the remaining four.
  EXPECT_EQ(deaths, 6);
}

TEST(Aseznam, RemovingTheOnlyElementEmptiesTheList) {
  Aseznam list;
  auto* only = new Item(7);
  list.AddTail(only);
  list.Remove(only, true);
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
  EXPECT_EQ(list.Count(), 0u);
  list.DeleteAll();
  EXPECT_EQ(list.Count(), 0u);
}

TEST(Aseznam, IndexFollowsTheList) {
  Aseznam list;
  list.SetIndex(std::make_unique<ValueIndex>());
  auto* five = new Item(5);
  list.AddTail(five);
  list.AddTail(new Item(1));
  list.AddHead(new Item(3));
  Aindex& index = *list.Index();
  ASSERT_EQ(index.Count(), 3u);
  EXPECT_EQ(static_cast<Item*>(static_cast<Aprvek*>(index.GetAt(0)))->value, 1);
  EXPECT_EQ(static_cast<Item*>(static_cast<Aprvek*>(index.GetAt(2)))->value, 5);
  EXPECT_EQ(index.GetAt(3), nullptr);
  // Find gives the position of the first key not below the one sought. With keys 1, 3, 5, key 4
  // gives 2 and key 6 gives the count, 3.
  EXPECT_EQ(index.Find(4), 2u);
  EXPECT_EQ(index.Find(6), 3u);
  EXPECT_EQ(index.FindExact(5), static_cast<Aprvek*>(five));
  EXPECT_EQ(index.FindExact(4), nullptr);
  list.Remove(five, true);
  EXPECT_EQ(index.Count(), 2u);
  EXPECT_EQ(index.FindExact(5), nullptr);
  list.DeleteAll();
  EXPECT_EQ(list.Index(), &index);
  EXPECT_EQ(index.Count(), 0u);
  EXPECT_EQ(index.FindExact(1), nullptr);
}

TEST(Aindex, EqualKeysRemoveExactlyTheGivenElement) {
  ValueIndex index;
  Item a(7), b(7), c(7), d(2);
  for (Item* item : {&a, &b, &c, &d}) {
    index.Add(static_cast<Aprvek*>(item));
  }
  index.Remove(static_cast<Aprvek*>(&b));
  ASSERT_EQ(index.Count(), 3u);
  for (uint32_t i = 0; i < index.Count(); ++i) {
    EXPECT_NE(index.GetAt(i), static_cast<Aprvek*>(&b));
  }
  index.Remove(static_cast<Aprvek*>(&b));  // not there any more: nothing
  EXPECT_EQ(index.Count(), 3u);
}

TEST(Aindex, GrowsBy1024AndKeepsOrder) {
  Aindex index;  // keys are the element addresses
  std::vector<char> storage(1025);
  for (size_t i = storage.size(); i-- > 0;) {
    index.Add(&storage[i]);
  }
  EXPECT_EQ(index.Count(), 1025u);
  // One element more than 1024 takes a second step, to 2048.
  EXPECT_EQ(index.Capacity(), 2048u);
  for (uint32_t i = 1; i < index.Count(); ++i) {
    ASSERT_LT(index.KeyAt(i - 1), index.KeyAt(i));
  }
  EXPECT_EQ(index.FindExact(index.GetKey(&storage[500])), &storage[500]);
}

} // namespace
