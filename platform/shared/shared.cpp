// libtavroplatform.so: the kernel, object-model and window layers (with GDI
// and the X11 display) as one shared library. A program that loads a
// shared library of the project (calvex/) links this one too, so that both
// use one window manager, one registry store and one clipboard: a window
// the program made can be the parent of one the library makes, and
// messages posted by either reach the other's windows. The code is that of
// the static libraries, taken whole; this file only gives the target a
// source of its own.
namespace tavroplatform {
int SharedLayerVersion()
{
    return 1;
}
}  // namespace tavroplatform
