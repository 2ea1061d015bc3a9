#include "ads/common/ExponentialBackoff.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Larkspan::Ads {

namespace {

constexpr float kLimit = 2147483648.0f;

float Clamp(float value) {
    // NaN reads as 0, like a negative value.
    if (!(value > 0)) return 0;
    return std::min(value, kLimit);
}

}  // namespace

ExponentialBackoff::ExponentialBackoff(float exponentStart, float exponentEnd, float power)
    : _exponentStart(Clamp(exponentStart)), _exponentEnd(Clamp(exponentEnd)), _power(Clamp(power)) {
    if (_exponentStart > _exponentEnd) _exponentStart = _exponentEnd;
}

void ExponentialBackoff::Next() {
    // Retries without limit must not wrap the count around.
    if (_retryAttempt < std::numeric_limits<int32_t>::max()) ++_retryAttempt;
}

void ExponentialBackoff::Reset() { _retryAttempt = 0; }

float ExponentialBackoff::Get() {
    if (_retryAttempt == _cachedRetryAttempt) return _current;
    double exponent = std::min(static_cast<double>(_exponentEnd), static_cast<double>(_exponentStart) + _retryAttempt);
    // 2^(2^31) is beyond a float: the largest float stands for it.
    double seconds = std::pow(2.0, exponent);
    _current = seconds > std::numeric_limits<float>::max() ? std::numeric_limits<float>::max()
                                                           : static_cast<float>(seconds);
    _cachedRetryAttempt = _retryAttempt;
    return _current;
}

}  // namespace Larkspan::Ads
