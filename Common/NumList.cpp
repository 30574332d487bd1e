/*
 * Holds integers in a singly linked list ending in a sentinel node, which Add fills before
 * appending a new empty one.
 */
#include "NumList.h"

NumList::NumList() {
    end_ = new Node{0, nullptr};
    first_ = end_;
}

NumList::~NumList() {
    Clear();
    delete end_;
}

void NumList::Add(int value) {
    // The sentinel takes the value and a new sentinel goes behind it.
    end_->value = value;
    end_->next = new Node{0, nullptr};
    end_ = end_->next;
}

int NumList::GetItem(int index) {
    if (index < 0) return 0;
    Node* node = first_;
    // Walks from the front, so index k costs k steps. With 3 items, index 3 runs off the end and
    // gives 0, as a negative index does.
    for (int i = 0; node != end_; ++i, node = node->next)
        if (i == index) return node->value;
    return 0;
}

void NumList::Clear() {
    while (first_ != end_) {
        Node* next = first_->next;
        delete first_;
        first_ = next;
    }
}

int NumList::Count() {
    int n = 0;
    for (Node* node = first_; node != end_; node = node->next) ++n;
    return n;
}
