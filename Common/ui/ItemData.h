// The record that a tree node's or a list item's Data points to: the
// string identifier of what the node or item stands for.
#pragma once
#include "AnsiString.h"

struct ItemData {
    AnsiString ID;
};
