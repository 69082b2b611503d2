/*
 * Keeps a doubly linked list of owned elements and, when one is attached, a sorted index in step
 * with it. Every insertion ends in Link, which joins the neighbours, moves head or tail, counts
 * the element and then indexes it.
 */
#include "ostrellib/core/Aseznam.h"

Aseznam::~Aseznam() { Clear(); }

void Aseznam::Link(Aprvek* before, Aprvek* element) {
  // Insert `element` in front of `before` (null: at the tail).
  element->next_ = before;
  element->prev_ = before != nullptr ? before->prev_ : tail_;
  if (element->prev_ != nullptr) {
    element->prev_->next_ = element;
  } else {
    head_ = element;
  }
  if (before != nullptr) {
    before->prev_ = element;
  } else {
    tail_ = element;
  }
  ++count_;
  if (index_) {
    index_->Add(element);
  }
}

void Aseznam::AddTail(Aprvek* element) { Link(nullptr, element); }

// On an empty list head_ is null, so Link appends and the element becomes both head and tail.
void Aseznam::AddHead(Aprvek* element) { Link(head_, element); }

void Aseznam::InsertBefore(Aprvek* position, Aprvek* element) {
  Link(position != nullptr ? position : head_, element);
}

void Aseznam::Remove(Aprvek* element, bool deleteIt) {
  if (element == nullptr) {
    return;
  }
  if (element->prev_ != nullptr) {
    element->prev_->next_ = element->next_;
  } else if (head_ == element) {
    head_ = element->next_;
  }
  if (element->next_ != nullptr) {
    element->next_->prev_ = element->prev_;
  } else if (tail_ == element) {
    tail_ = element->prev_;
  }
  element->prev_ = nullptr;
  element->next_ = nullptr;
  if (index_) {
    // Done while the element still exists, since the index is handed its address.
    index_->Remove(element);
  }
  if (deleteIt) {
    delete element;
  }
  if (count_ > 0) {
    --count_;
  }
}

void Aseznam::DeleteAll() {
  Aprvek* element = head_;
  while (element != nullptr) {
    // The link is saved first because delete destroys the element that holds it.
    Aprvek* next = element->next_;
    delete element;
    element = next;
  }
  head_ = nullptr;
  tail_ = nullptr;
  count_ = 0;
  if (index_) {
    index_->RemoveAll();
  }
}

void Aseznam::Clear() {
  // With the index gone first, DeleteAll has none to empty.
  index_.reset();
  DeleteAll();
}

void Aseznam::SetIndex(std::unique_ptr<Aindex> index) {
  index_ = std::move(index);
  if (index_) {
    index_->RemoveAll();
    for (Aprvek* element = head_; element != nullptr; element = element->next_) {
      index_->Add(element);
    }
  }
}
