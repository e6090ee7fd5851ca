// Helpers of data transfer shared by the data source and the data object:
// filling a FORMATETC for a plain format, and copying global blocks and
// storage media.
#pragma once

#include "platform/ole/dataobj.h"

// formatEtc when it is given or format is 0; otherwise out filled for the
// format (screen, DVASPECT_CONTENT, index -1, all media) and answered.
FORMATETC* FillFormatEtc(FORMATETC* formatEtc, CLIPFORMAT format, FORMATETC* out);

// Copies the bytes of source into destination when it is at least as large,
// or into a new GMEM_DDESHARE|GMEM_MOVEABLE block when destination is null.
// The block written, or null (destination too small, no memory, a block
// that cannot be locked).
HGLOBAL CopyGlobalMemory(HGLOBAL destination, HGLOBAL source);

// Copies a medium: an empty destination takes the source's kind (HGLOBAL
// copied; a file medium copies its name; a stream takes a new reference to
// the source's stream); a destination of the same kind receives the bytes
// (HGLOBAL), the file (copied over the destination's file) or the stream's
// whole contents. Storages, metafiles and GDI objects do not exist here and
// fail. True on success.
bool CopyStgMedium(CLIPFORMAT format, STGMEDIUM* destination, const STGMEDIUM* source);
