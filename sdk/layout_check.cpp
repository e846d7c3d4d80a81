// Compiles every record declaration once, so their offset and size checks
// run in every Windows build even before a plug-in includes them.
#include "host_filter.h"
#include "host_output.h"
#include "vst2.h"
