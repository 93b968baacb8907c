#pragma once
// Controls of a window model that only carry design texts; lines of a text are joined by "\n".
#include <string>

struct TLabel {
    std::string Caption;
};

struct TButton {
    std::string Caption;
};

struct TImage {
    std::string Hint;
};

struct TRzTrayIcon {
    std::string Hint;
};

struct TMenuItem {
    std::string Caption;
};
