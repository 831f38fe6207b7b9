#include <cstdio>

#include "cli/commands.h"

namespace cli {

int RunOptions(const QStringList&) {
    std::fputs("stampora-cli options: not available in this build\n", stderr);
    return 2;
}

}  // namespace cli
