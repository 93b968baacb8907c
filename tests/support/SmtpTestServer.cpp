#include "support/SmtpTestServer.h"

#include <algorithm>
#include <filesystem>

#include "support/ScratchDir.h"

namespace support {

std::vector<std::string> SmtpTestServer::Messages() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().extension() == ".eml") found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

std::string SmtpTestServer::EnvelopeOf(const std::string& messagePath) {
    return ReadFileBytes(std::filesystem::path(messagePath).replace_extension(".env").string());
}

}  // namespace support
