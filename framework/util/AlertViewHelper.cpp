/*
 * Forwards alert requests to the adapter installed through SetAlertViewAdapter, which must happen
 * before the first alert is shown. The helper draws nothing and keeps no alert state; the texts
 * and callbacks go straight to the adapter.
 */
#include "framework/util/AlertViewHelper.h"

#include "framework/core/LsDebug.h"

namespace Larkspan {

void AlertViewHelper::SetAlertViewAdapter(std::shared_ptr<IAlertView> adapter) {
    if (!adapter) {
        LsDebug::LogError(TAG, "Null alert view adapter");
        return;
    }
    // Replaces the previous adapter and shares ownership of the new one.
    alertViewAdapter = std::move(adapter);
}

void AlertViewHelper::ShowAlertView(const std::string& title, const std::string& message,
                                    const std::string& acceptButtonText, std::function<void()> acceptCallback) {
    // The empty cancel text and null callback reach the adapter as they are, so it must accept
    // both.
    ShowAlertView(title, message, acceptButtonText, std::move(acceptCallback), "", nullptr);
}

void AlertViewHelper::ShowAlertView(const std::string& title, const std::string& message,
                                    const std::string& acceptButtonText, std::function<void()> acceptCallback,
                                    const std::string& cancelButtonText, std::function<void()> cancelCallback) {
    if (!alertViewAdapter) {
        LsDebug::LogError(TAG, "No available alert view adapter");
        return;
    }
    alertViewAdapter->ShowAlertView(title, message, acceptButtonText, std::move(acceptCallback), cancelButtonText,
                                    std::move(cancelCallback));
}

}  // namespace Larkspan
