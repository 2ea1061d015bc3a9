#pragma once

#include <functional>
#include <utility>

namespace Larkspan {

class UtilityApi {
public:
    // One-shot invocation: the variable is cleared before the callback runs, so a callback that
    // stores a new one keeps it, and a re-entrant call during the callback finds it empty.
    template <class... Params, class... Values>
    static void SafeCallback(std::function<void(Params...)>& callback, Values&&... values) {
        std::function<void(Params...)> call = std::move(callback);
        callback = nullptr;
        if (call) call(std::forward<Values>(values)...);
    }
};

}  // namespace Larkspan
