#include <cstdio>

#include "cli/commands.h"

namespace cli {

int RunBurn(const QStringList&) {
    std::fputs("stampora-cli burn: not available in this build\n", stderr);
    return 2;
}

}  // namespace cli
