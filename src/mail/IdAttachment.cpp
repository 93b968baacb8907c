#include "mail/IdAttachment.h"

#include <memory>

TIdAttachment& TIdAttachment::Create(TIdMessageParts& collection, std::string path) {
    return collection.Adopt(std::unique_ptr<TIdAttachment>(new TIdAttachment(collection, std::move(path))));
}

TIdAttachment::TIdAttachment(TIdMessageParts& collection, std::string path)
    : TIdMessagePart(collection), SourcePath(std::move(path)) {
    // "/" separates folders on either system, so a path of this machine announces its file name too.
    const std::size_t cut = SourcePath.find_last_of("\\:/");
    AnnouncedName = cut == std::string::npos ? SourcePath : SourcePath.substr(cut + 1);
}
