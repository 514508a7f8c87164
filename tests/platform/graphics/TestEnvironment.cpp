// Names the build tree's bundle and the generator's fixtures before any test runs, unless the
// environment already does.
#include <cstdlib>

namespace {

const bool environmentSet = [] {
    setenv("CALYXO_RESOURCES", CALYXO_TEST_BUNDLE, 0);
    setenv("CALYXO_IMAGE_FIXTURES", CALYXO_TEST_IMAGE_FIXTURES, 0);
    return true;
}();

} // namespace
