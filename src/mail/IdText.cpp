/*
 * Builds the text part on the heap and hands it straight to the collection, which then owns it.
 */
#include "mail/IdText.h"

#include <memory>

TIdText& TIdText::Create(TIdMessageParts& collection, const base::TStringList* lines) {
    return collection.Adopt(std::unique_ptr<TIdText>(new TIdText(collection, lines)));
}

TIdText::TIdText(TIdMessageParts& collection, const base::TStringList* lines) : TIdMessagePart(collection) {
    if (lines != nullptr) TextLines = *lines;
}
