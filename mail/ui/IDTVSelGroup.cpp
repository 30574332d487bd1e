/*
 * Ignores selection changes and takes every other group rule from TIDTVGroup.
 */
#include "IDTVSelGroup.h"

void TIDTVSelGroup::ChangeID(const AnsiString& ID) { (void)ID; }
