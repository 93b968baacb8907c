#pragma once
// The process-wide registry of part encoders by name; "MIME", "UUE" and "XXE" are there from first use.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mail/IdMessageEncoderInfo.h"

class TIdMessageEncoderList {
public:
    static void AddEncoder(std::string name, std::unique_ptr<TIdMessageEncoderInfo> entry);
    // The first entry of that name, letter case ignored; raises EIdException
    // "Message encoder not found: " and the name when none has it.
    static const TIdMessageEncoderInfo& FindEncoder(std::string_view name);

private:
    TIdMessageEncoderList();
    static TIdMessageEncoderList& Instance();

    std::vector<std::pair<std::string, std::unique_ptr<TIdMessageEncoderInfo>>> entries_;
};
