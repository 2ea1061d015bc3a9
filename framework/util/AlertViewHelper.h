#pragma once

#include "framework/core/Singleton.h"

#include <functional>
#include <memory>
#include <string>

namespace Larkspan {

// A native alert dialog, installed by the platform layer; it calls the callback of the button
// the player pressed.
class IAlertView {
public:
    virtual ~IAlertView() = default;
    virtual void ShowAlertView(const std::string& title, const std::string& message,
                               const std::string& acceptButtonText, std::function<void()> acceptCallback,
                               const std::string& cancelButtonText, std::function<void()> cancelCallback) = 0;
};

class AlertViewHelper : public Singleton<AlertViewHelper> {
public:
    static constexpr const char* TAG = "AlertView";

    // A missing adapter is refused and the previous one stays.
    void SetAlertViewAdapter(std::shared_ptr<IAlertView> adapter);
    const std::shared_ptr<IAlertView>& AlertViewAdapter() const { return alertViewAdapter; }

    // A one-button alert: no cancel text, no cancel callback.
    void ShowAlertView(const std::string& title, const std::string& message, const std::string& acceptButtonText,
                       std::function<void()> acceptCallback);
    // Without an adapter nothing shows and neither callback ever runs.
    void ShowAlertView(const std::string& title, const std::string& message, const std::string& acceptButtonText,
                       std::function<void()> acceptCallback, const std::string& cancelButtonText,
                       std::function<void()> cancelCallback);

private:
    std::shared_ptr<IAlertView> alertViewAdapter;
};

}  // namespace Larkspan
