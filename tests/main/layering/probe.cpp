// Compiled against one window library's include paths by the layering tests: the header it
// includes is given by the test.
#include LAYERING_PROBE_HEADER
