#include <cstdio>

#include "cli/commands.h"

namespace cli {

int RunProbe(const QStringList&) {
    std::fputs("stampora-cli probe: not available in this build\n", stderr);
    return 2;
}

}  // namespace cli
