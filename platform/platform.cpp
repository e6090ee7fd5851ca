// The platform layer stands in for the Windows services the system calls.
// Each area lives in its own file; this one only anchors the library.
namespace platform_anchor {
int linked = 1;
}
