/*
 * Looks encoders up by name in one shared list. The search runs from the front, so an entry added
 * under a name already present is not found.
 */
#include "mail/IdMessageEncoderList.h"

#include "base/Exception.h"
#include "base/TextUtil.h"

TIdMessageEncoderList::TIdMessageEncoderList() {
    entries_.emplace_back("MIME", std::make_unique<TIdMessageEncoderInfoMIME>());
    entries_.emplace_back("UUE", std::make_unique<TIdMessageEncoderInfoUUE>());
    entries_.emplace_back("XXE", std::make_unique<TIdMessageEncoderInfoXXE>());
}

// Made on first use, so that no static set-up order can leave a message without its encoders.
TIdMessageEncoderList& TIdMessageEncoderList::Instance() {
    static TIdMessageEncoderList list;
    return list;
}

void TIdMessageEncoderList::AddEncoder(std::string name, std::unique_ptr<TIdMessageEncoderInfo> entry) {
    // FindEncoder dereferences entries without a test, so null is refused here.
    if (entry == nullptr) throw EIdException("Message encoder entry missing: " + name);
    Instance().entries_.emplace_back(std::move(name), std::move(entry));
}

const TIdMessageEncoderInfo& TIdMessageEncoderList::FindEncoder(std::string_view name) {
    for (const auto& [entryName, entry] : Instance().entries_) {
        // The reference stays valid while the vector grows, because entries are held by pointer
        // and none is removed; TIdMessageParts keeps its address.
        if (base::SameText(entryName, name)) return *entry;
    }
    throw EIdException("Message encoder not found: " + std::string(name));
}
