// The build number of every program but the module: fixed, so a commit relinks none of
// them.
namespace kestrio {
extern const char* const kStampedBuildNumber;
const char* const kStampedBuildNumber = KESTRIO_TEST_BUILD_NUMBER;
}  // namespace kestrio
