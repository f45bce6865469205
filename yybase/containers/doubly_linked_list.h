// An intrusive doubly linked list: entries carry their own links (derive from
// DoublyLinkedListEntryImpl<Entry>), so linking never allocates and an entry
// can remove itself in O(1). An entry is in at most one list at a time. Not
// synchronised: the owner of the list guards it.
#pragma once

namespace YY::Base::Containers {

template <class Entry>
class DoublyLinkedList;

template <class Entry>
class DoublyLinkedListEntryImpl {
 public:
  bool IsLinked() const { return linked_; }

 private:
  friend class DoublyLinkedList<Entry>;
  Entry* prev_ = nullptr;
  Entry* next_ = nullptr;
  bool linked_ = false;
};

template <class Entry>
class DoublyLinkedList {
 public:
  bool IsEmpty() const { return head_ == nullptr; }

  void PushBack(Entry* e) {
    Links(e).prev_ = tail_;
    Links(e).next_ = nullptr;
    Links(e).linked_ = true;
    if (tail_)
      Links(tail_).next_ = e;
    else
      head_ = e;
    tail_ = e;
  }

  // False when the entry is not in a list.
  bool Remove(Entry* e) {
    if (!Links(e).linked_)
      return false;
    if (Links(e).prev_)
      Links(Links(e).prev_).next_ = Links(e).next_;
    else
      head_ = Links(e).next_;
    if (Links(e).next_)
      Links(Links(e).next_).prev_ = Links(e).prev_;
    else
      tail_ = Links(e).prev_;
    Links(e) = {};
    return true;
  }

  // The first entry, unlinked; null when empty.
  Entry* PopFront() {
    Entry* e = head_;
    if (e)
      Remove(e);
    return e;
  }

  // Moves every entry, in order, into a new list and leaves this one empty.
  DoublyLinkedList TakeAll() {
    DoublyLinkedList taken;
    taken.head_ = head_;
    taken.tail_ = tail_;
    head_ = tail_ = nullptr;
    return taken;
  }

 private:
  static DoublyLinkedListEntryImpl<Entry>& Links(Entry* e) { return *e; }

  Entry* head_ = nullptr;
  Entry* tail_ = nullptr;
};

}  // namespace YY::Base::Containers
