/*
 * Turns two byte counts into values for a progress bar.
 */
#include "selfupdate/UpdateProgress.h"

#include <algorithm>
#include <limits>

namespace ornivel {

ProgressView MakeProgressView(std::int64_t total, std::int64_t received) {
    ProgressView view;
    if (total > 0) {
        // A count beyond the total would overflow the int conversions below.
        received = std::clamp<std::int64_t>(received, 0, total);
        view.percent = int(double(received) / double(total) * 100.0);
        // For a total of 5,000,000,000 the shift ends at 2: the maximum is 1,250,000,000, and
        // 2,500,000,000 received gives position 625,000,000, still half.
        int shift = 0;
        while ((total >> shift) > std::numeric_limits<int>::max())
            ++shift;
        view.maximum = int(total >> shift);
        view.position = int(received >> shift);
    }
    view.label = QStringLiteral("Выполнено %1 %").arg(view.percent);
    return view;
}

} // namespace ornivel
