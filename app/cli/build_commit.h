// The commit the program was built from, for --version.
#pragma once

namespace cli {

// Twelve hex digits, with "-dirty" when the tree had uncommitted changes, or "unknown".
const char* BuildCommit();

}  // namespace cli
