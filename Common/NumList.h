// A list of integers, in the order they were added.
#pragma once

class NumList {
public:
    NumList();
    ~NumList();
    NumList(const NumList&) = delete;
    NumList& operator=(const NumList&) = delete;

    void Add(int value);
    // The value at a 0-based index; 0 when the index is out of range.
    int GetItem(int index);
    void Clear();
    int Count();

private:
    struct Node {
        int value;
        Node* next;
    };
    Node* first_;
    Node* end_;  // sentinel: holds no value
};
