#pragma once
// The log window as a model: the last lines of maillog.txt as they stand, oldest first; when the
// file holds more, the first line says where the older ones are.
#include <string>

#include "base/StringList.h"

class TMailLogBox {
public:
    TMailLogBox();

    std::string Caption;
    std::string CloseCaption;  // the window's one button
    // Reads the log again; never raises: what cannot be read becomes the note.
    void Load(const std::string& logPath);

    const base::TStringList& Lines() const noexcept { return lines_; }
    // Shown in place of the lines when there are none or the file could not be read.
    const std::string& Note() const noexcept { return note_; }

private:
    base::TStringList lines_;
    std::string note_;
};
