#pragma once
// The message box and the default error display of the desktop program.
#include <functional>

#include "app/UserDialogs.h"

class QWidget;

namespace qtview {

class QtUserDialogs final : public TUserDialogs {
public:
    // The boxes sit over the window this gives, or over the desktop when it gives none.
    explicit QtUserDialogs(std::function<QWidget*()> owner = nullptr);

    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool Ask(const std::string& text) override;

private:
    QWidget* Owner() const;
    std::function<QWidget*()> owner_;
};

}  // namespace qtview
