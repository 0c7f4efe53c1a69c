#include "Descendants.h"

namespace host {

// Each child runs in a job object that kills what is left in it when the
// child's run ends (Channel-win32.cpp).
void adoptOrphans() {}

void endDescendants() {}

}  // namespace host
