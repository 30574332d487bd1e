/*
 * Tracks addresses in a hashed set. Each is keyed by its TMailEdit-normalised form, lower-cased,
 * so Add and Contains treat case variants of one address alike.
 */
#include "SendHistory.h"

#include "MailEdit.h"

// Owns the TMailEdit that Key uses; the destructor frees it.
TSendHistory::TSendHistory() : mailEdit_(new TMailEdit) {}

TSendHistory::~TSendHistory() { delete mailEdit_; }

std::string TSendHistory::Key(const AnsiString& address) {
    // Lower-cased as the string list's case-blind comparison sees letters.
    return mailEdit_->GetMailAddress(address).AnsiLowerCase().std();
}

void TSendHistory::Add(const AnsiString& address) { addresses_.insert(Key(address)); }

bool TSendHistory::Contains(const AnsiString& address) { return addresses_.count(Key(address)) != 0; }

void TSendHistory::Clear() { addresses_.clear(); }
