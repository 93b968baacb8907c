#pragma once
// A file attachment: the file is read only when the body is written.
#include <string>

#include "mail/IdMessageParts.h"

class TIdAttachment : public TIdMessagePart {
public:
    // Appends a new attachment of the file at path to the collection.
    static TIdAttachment& Create(TIdMessageParts& collection, std::string path);

    // The path as given.
    std::string SourcePath;
    // The file name: everything after the last "\", ":" or "/".
    std::string AnnouncedName;

    std::string ContentDisposition() const { return PartHeaders.ValueOf("Content-Disposition"); }
    void SetContentDisposition(std::string_view value) { PartHeaders.PutValue("Content-Disposition", value); }

private:
    TIdAttachment(TIdMessageParts& collection, std::string path);
};
