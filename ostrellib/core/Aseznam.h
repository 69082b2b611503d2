// The library's intrusive doubly linked list: elements derive from Aprvek and
// carry their own links; the list owns them and deletes them through their
// virtual destructor. An optional sorted index (Aindex) follows the list's
// insertions and removals.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/core/Aindex.h"

class Aprvek {
public:
  Aprvek() = default;
  // Destroying an element does not unlink it: the list unlinks before it deletes.
  virtual ~Aprvek() = default;
  Aprvek(const Aprvek&) = delete;
  Aprvek& operator=(const Aprvek&) = delete;

  Aprvek* Prev() const { return prev_; }
  Aprvek* Next() const { return next_; }

private:
  friend class Aseznam;
  Aprvek* prev_ = nullptr;
  Aprvek* next_ = nullptr;
};

class Aseznam {
public:
  Aseznam() = default;
  virtual ~Aseznam();
  Aseznam(const Aseznam&) = delete;
  Aseznam& operator=(const Aseznam&) = delete;

  // The list takes ownership of the element.
  void AddTail(Aprvek* element);
  void AddHead(Aprvek* element);
  // Before `position`; a null position means AddHead.
  void InsertBefore(Aprvek* position, Aprvek* element);
  // Unlinks the element (its links become null), drops it from the index, and
  // deletes it when asked (otherwise the caller owns it again).
  void Remove(Aprvek* element, bool deleteIt);
  // Deletes every element and empties the index (the index object stays).
  void DeleteAll();
  // Deletes the index object, then every element.
  void Clear();

  Aprvek* Head() const { return head_; }
  Aprvek* Tail() const { return tail_; }
  uint32_t Count() const { return count_; }
  Aindex* Index() const { return index_.get(); }
  // Attaches an index (replacing a previous one) and fills it with the current elements.
  void SetIndex(std::unique_ptr<Aindex> index);

private:
  void Link(Aprvek* before, Aprvek* element);

  Aprvek* head_ = nullptr;
  Aprvek* tail_ = nullptr;
  uint32_t count_ = 0;
  std::unique_ptr<Aindex> index_;
};
