#pragma once

namespace platform {

// Prepares the XML library for use from several threads. The program's entry calls it once on
// the main thread before any worker starts; every XML operation also calls it, so a forgotten
// call costs nothing but the guarantee that no two threads initialise the library at once.
void InitializeXml();

} // namespace platform
