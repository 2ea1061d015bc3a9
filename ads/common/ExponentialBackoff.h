#pragma once

#include <cstdint>

namespace Larkspan::Ads {

// The delay before a retry: 2 ^ min(end, start + failures since the last reset) seconds.
class ExponentialBackoff {
public:
    // Exponents and power are kept within 0..2^31; a start above the end becomes the end. The
    // base is 2 whatever the power says.
    ExponentialBackoff(float exponentStart, float exponentEnd, float power);

    void Next();
    void Reset();
    // Seconds. The last value is kept and given again until the attempt count changes, so before
    // any Next it is 0.
    float Get();

    int32_t RetryAttempt() const { return _retryAttempt; }

private:
    float _exponentStart;
    float _exponentEnd;
    float _power;
    float _current = 0;
    int32_t _retryAttempt = 0;
    int32_t _cachedRetryAttempt = 0;
};

}  // namespace Larkspan::Ads
