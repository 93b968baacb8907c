#pragma once
// The two ways the program speaks to the user; the desktop view and the tests provide them.
#include <string>

// The caption of every box the program shows.
inline constexpr const char* kApplicationTitle = "Delvorin";

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // Modal box with the application title, the text and OK, without an icon. Returns when the
    // user has pressed OK; the event loop, timer ticks included, goes on meanwhile.
    virtual void ShowMessage(const std::string& text) = 0;
    // The default error display: modal box with the application title, an error icon, OK and
    // text as given (ErrorDisplayText has already been applied).
    virtual void ShowError(const std::string& text) = 0;
    // Modal question with the application title, the text and the answers yes and no; true for yes.
    virtual bool Ask(const std::string& text) = 0;
};

// The message as the error box shows it: a full stop is added when the last byte is above ".".
std::string ErrorDisplayText(const std::string& message);
