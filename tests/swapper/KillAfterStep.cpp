// A swap that is killed (SIGKILL, as at a logout or shutdown) right after one of its steps.
//   swap_kill_after STEP TARGET
// STEP is the number of a SwapStep. Exit code 3 when the swap never reached it.

#include <QFile>

#include <csignal>
#include <cstdlib>

#include "swapper/Swap.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const int killAt = std::atoi(argv[1]);
    QString errors;
    ornivel::Swap(QFile::decodeName(argv[2]), {}, errors, [killAt](ornivel::SwapStep step) {
        if (static_cast<int>(step) == killAt)
            std::raise(SIGKILL);
    });
    return 3;
}
