#include <cstdio>

#include "cli/commands.h"

namespace cli {

int RunRender(const QStringList&) {
    std::fputs("stampora-cli render: not available in this build\n", stderr);
    return 2;
}

}  // namespace cli
