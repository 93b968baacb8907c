#pragma once
// A text part of a message.
#include "base/StringList.h"
#include "mail/IdMessageParts.h"

class TIdText : public TIdMessagePart {
public:
    // Appends a new text part with a copy of lines (or no lines) to the collection.
    static TIdText& Create(TIdMessageParts& collection, const base::TStringList* lines = nullptr);

    base::TStringList TextLines;

private:
    TIdText(TIdMessageParts& collection, const base::TStringList* lines);
};
